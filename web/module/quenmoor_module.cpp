// The WebAssembly module's entry points for JavaScript: the engine of quenmoor/quenmoor.h, whose
// lines are handed to the JavaScript of the thread that loaded the module.
//
// The engine's threads are Web Workers, and a line reaches JavaScript only on the thread that
// loaded the module, the main runtime thread (web/npm/engine_worker.js runs it in a worker of
// its own). So each line is copied and queued to that thread, which reads it into a string,
// frees the copy and posts the string on. That queue is one, first in, first out, for every
// thread that queues to it, and the engine never writes two lines at once: the lines arrive in
// the order the engine wrote them.
//
// The main runtime thread must never wait for the engine: the engine's threads hand it their
// file operations (the book, the logs) and their lines, and wait for it in turn. Creating an
// engine and sending it commands return at once; destroying one, which waits for every thread
// of the engine to end, is done on a thread of its own.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "quenmoor/quenmoor.h"

// The JavaScript that takes a line and the engine's end, on the main runtime thread; Module is
// the module's instance, whose functions engine_worker.js gave it.
EM_JS(void, receiveLine, (int stream, char* copy, size_t length), {
  Module["receiveLine"](stream, copy, length);
});
EM_JS(void, engineEnded, (), { Module["engineEnded"](); });

namespace {

// On an engine thread. The line is valid only during the call, so it travels as a copy, with
// the zero byte after it, which the main runtime thread frees. Without memory for the copy
// the line is lost: there is no way to say so that would not need memory too.
void queueLine(void* /*context*/, int stream, const char* line, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return;
  std::memcpy(copy, line, length + 1);
  emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VIII, receiveLine, stream, copy, length);
}

void reportEnded() { emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, engineEnded); }

}  // namespace

extern "C" {

// An engine whose lines go to Module.receiveLine(stream, pointer, length) on the main runtime
// thread, which must free the pointer; NULL when the engine cannot start.
EMSCRIPTEN_KEEPALIVE QuenmoorEngine* quenmoorWebCreate() { return quenmoorCreate(queueLine, nullptr); }

// Stops and destroys the engine on a thread of its own, then calls Module.engineEnded() on the
// main runtime thread. The engine's lines until then still arrive, before that call.
EMSCRIPTEN_KEEPALIVE void quenmoorWebDestroy(QuenmoorEngine* engine) {
  try {
    std::thread([engine] {
      quenmoorDestroy(engine);
      reportEnded();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to wait on: the engine is left running, and its owner ends the whole module.
    reportEnded();
  }
}

}  // extern "C"
