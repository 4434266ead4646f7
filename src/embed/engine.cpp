// The engine of include/quenmoor/engine.h: a protocol session (uci/uci.h) whose input is the
// text the host sends and whose output goes to the host's callback, with a command thread of
// its own that runs the session from its start-up to its end.
#include "quenmoor/engine.h"

#include <atomic>
#include <exception>
#include <istream>
#include <memory>
#include <ostream>
#include <thread>
#include <utility>

#include "embed/line_streams.h"
#include "uci/uci.h"

namespace quenmoor {

struct Engine::Implementation {
  explicit Implementation(LineCallback lineCallback) : callback(std::move(lineCallback)) {}

  ~Implementation() { stop(); }

  // End of input stops any search as "quit" does; the session then ends its threads, and the
  // command thread ends with it.
  void stop() {
    commands.close();
    if (commandThread.joinable()) commandThread.join();
  }

  // The command thread: start-up, the command loop, shut-down, in the program's order.
  void run() {
    SessionSettings settings;
    settings.failureMode = FailureMode::Report;
    settings.stopped = [this] { failed.store(true, std::memory_order_release); };
    try {
      auto session = std::make_unique<UciSession>(input, output, errors, std::move(settings));
      session->commandLoop();
    } catch (const std::exception&) {
      // Memory or a lock the system would not give inside a command, where the program would
      // end: the session has been shut down on the way out.
      failed.store(true, std::memory_order_release);
    }
    // Whatever comes now is not read.
    commands.close();
  }

  LineCallback callback;
  CommandQueue commands;
  std::istream input{&commands};
  LineSink outputLines{Stream::Output, callback};
  LineSink errorLines{Stream::Error, callback};
  std::ostream output{&outputLines};
  std::ostream errors{&errorLines};
  std::atomic<bool> failed{false};
  std::thread commandThread;
};

Engine::Engine(LineCallback callback)
    : implementation(std::make_unique<Implementation>(std::move(callback))) {
  // Started only now, so that a callback that sends finds the engine complete.
  Implementation* engine = implementation.get();
  engine->commandThread = std::thread([engine] { engine->run(); });
}

// The engine stays whole until every thread of it has ended, so that a callback that sends
// meanwhile still finds it (and the closed queue takes nothing).
Engine::~Engine() { implementation->stop(); }

void Engine::send(std::string_view commands) { implementation->commands.push(commands); }

bool Engine::failed() const { return implementation->failed.load(std::memory_order_acquire); }

}  // namespace quenmoor
