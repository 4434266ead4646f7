// The C interface of include/quenmoor/quenmoor.h over the C++ engine. Nothing may leave these
// functions as an exception: C callers cannot catch one.
#include "quenmoor/quenmoor.h"

#include <string>
#include <string_view>

#include "quenmoor/engine.h"

struct QuenmoorEngine {
  QuenmoorEngine(QuenmoorLineHandler handler, void* context)
      : engine([handler, context](quenmoor::Stream stream, std::string_view line) {
          // The handler is promised a zero byte after the line.
          const std::string text(line);
          handler(context, stream == quenmoor::Stream::Output ? QuenmoorOutput : QuenmoorError,
                  text.c_str(), text.size());
        }) {}

  quenmoor::Engine engine;
};

extern "C" {

QuenmoorEngine* quenmoorCreate(QuenmoorLineHandler handler, void* context) {
  if (!handler) return nullptr;
  try {
    return new QuenmoorEngine(handler, context);
  } catch (...) {
    return nullptr;
  }
}

void quenmoorSend(QuenmoorEngine* engine, const char* commands) {
  if (!engine || !commands) return;
  try {
    engine->engine.send(commands);
  } catch (...) {
    // Out of memory for the text: it is not sent.
  }
}

int quenmoorFailed(const QuenmoorEngine* engine) {
  return engine && engine->engine.failed() ? 1 : 0;
}

void quenmoorShutDown(QuenmoorEngine* engine) {
  if (!engine) return;
  try {
    engine->engine.shutDown();
  } catch (...) {
    // A thread that cannot be joined: called from the engine's own handler, which must not.
  }
}

void quenmoorDestroy(QuenmoorEngine* engine) { delete engine; }

}  // extern "C"
