// The engine of include/quenmoor/engine.h: a protocol session (uci/uci.h) whose input is the
// text the host sends and whose output goes to the host's callback, with a command thread of
// its own that runs the session from its start-up to its end.
#include "quenmoor/engine.h"

#include <atomic>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

#include "embed/line_streams.h"
#include "uci/uci.h"

namespace {

// What runs: the session on its command thread, and the streams between it and the host.
struct RunningEngine {
  RunningEngine(quenmoor::LineCallback lineCallback, std::atomic<bool>& failedFlag)
      : callback(std::move(lineCallback)), failed(failedFlag) {}

  ~RunningEngine() { stop(); }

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

  quenmoor::LineCallback callback;
  std::atomic<bool>& failed;
  CommandQueue commands;
  std::istream input{&commands};
  LineSink outputLines{quenmoor::Stream::Output, callback};
  LineSink errorLines{quenmoor::Stream::Error, callback};
  std::ostream output{&outputLines};
  std::ostream errors{&errorLines};
  std::thread commandThread;
};

}  // namespace

namespace quenmoor {

// The running engine behind a lock that outlives it. A send hands its text over under the
// lock; the destructor releases the running engine under the same lock, so that a send from
// another thread meanwhile finds either the whole engine (whose closed queue ignores the text)
// or none, and never one half destroyed.
struct Engine::Implementation {
  std::mutex sendLock;
  std::unique_ptr<RunningEngine> running;  // under sendLock; null once released
  std::once_flag shutDownOnce;
  std::atomic<bool> failed{false};
};

Engine::Engine(LineCallback callback) : implementation(std::make_unique<Implementation>()) {
  implementation->running =
      std::make_unique<RunningEngine>(std::move(callback), implementation->failed);
  // Started only now, so that a callback that sends finds the engine complete.
  RunningEngine* engine = implementation->running.get();
  engine->commandThread = std::thread([engine] { engine->run(); });
}

Engine::~Engine() {
  shutDown();
  std::unique_ptr<RunningEngine> released;
  {
    std::lock_guard<std::mutex> guard(implementation->sendLock);
    released = std::move(implementation->running);
  }
}

void Engine::shutDown() {
  // Without the send lock: the engine's own callbacks may send while its threads end. Until
  // the destructor, the running engine stays, its queue closed.
  std::call_once(implementation->shutDownOnce, [this] { implementation->running->stop(); });
}

void Engine::send(std::string_view commands) {
  std::lock_guard<std::mutex> guard(implementation->sendLock);
  if (implementation->running) implementation->running->commands.push(commands);
}

bool Engine::failed() const { return implementation->failed.load(std::memory_order_acquire); }

}  // namespace quenmoor
