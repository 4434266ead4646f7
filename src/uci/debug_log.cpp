#include "uci/debug_log.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "uci/options.h"
#include "uci/output.h"

namespace {

constexpr const char* LogFileName = "io_log.txt";

class DebugLogger;

// A stream buffer without a buffer of its own, so that every character passes through its
// virtual operations on the way to or from the buffer it wraps.
class Tie : public std::streambuf {
 public:
  Tie(std::streambuf* wrapped, DebugLogger& logger, const char* prefix)
      : wrappedBuffer(wrapped), logger(logger), prefix(prefix) {}

  std::streambuf* wrapped() const { return wrappedBuffer; }

 protected:
  int sync() override;
  int_type underflow() override { return wrappedBuffer->sgetc(); }  // a peek logs nothing
  int_type uflow() override;
  int_type overflow(int_type c) override;

 private:
  std::streambuf* wrappedBuffer;
  DebugLogger& logger;
  const char* prefix;
};

class DebugLogger {
 public:
  DebugLogger()
      : inputTie(std::cin.rdbuf(), *this, ">> "), outputTie(std::cout.rdbuf(), *this, "<< ") {
    // The output lock is used again when this object is destroyed at exit, so it must be made
    // first (statics are destroyed in reverse order of construction).
    OutputGuard makeLockFirst;
  }

  ~DebugLogger() { stop(); }

  void start() {
    if (file.is_open()) return;
    file.open(LogFileName, std::ios::out | std::ios::app);
    // Without a file there is nothing to copy to: leave the streams alone so the engine keeps
    // talking to its interface.
    if (!file.is_open()) return;
    std::cin.rdbuf(&inputTie);
    // A search thread may be writing a line; swap the buffer between lines, not inside one.
    OutputGuard guard;
    std::cout.rdbuf(&outputTie);
  }

  void stop() {
    if (!file.is_open()) return;
    {
      OutputGuard guard;
      std::cout.rdbuf(outputTie.wrapped());
    }
    std::cin.rdbuf(inputTie.wrapped());
    file.close();
  }

  bool active() const { return file.is_open(); }

  // Copies one character that passed through a tie. A direction prefix starts every line of
  // the file. The command loop (reading) and whichever thread holds the output lock (writing)
  // may both get here, so the file has a lock of its own.
  void log(char c, const char* prefix) {
    std::lock_guard<std::mutex> guard(fileLock);
    if (lastLogged == '\n') file << prefix;
    file.put(c);
    lastLogged = c;
  }

  void flush() {
    std::lock_guard<std::mutex> guard(fileLock);
    file.flush();
  }

 private:
  std::mutex fileLock;
  std::ofstream file;
  char lastLogged = '\n';
  Tie inputTie;
  Tie outputTie;
};

int Tie::sync() {
  logger.flush();
  return wrappedBuffer->pubsync();
}

// The character goes through whatever happens to the log: a full disk must not silence the
// engine. End of input is passed on as it is, never logged as a character.
Tie::int_type Tie::uflow() {
  int_type c = wrappedBuffer->sbumpc();
  if (!traits_type::eq_int_type(c, traits_type::eof()))
    logger.log(traits_type::to_char_type(c), prefix);
  return c;
}

Tie::int_type Tie::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
  int_type written = wrappedBuffer->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(written, traits_type::eof()))
    logger.log(traits_type::to_char_type(written), prefix);
  return written;
}

// Made the first time the option changes, around the streams' buffers at that moment, and
// destroyed at exit, which hands the streams their own buffers back.
DebugLogger& debugLogger() {
  static DebugLogger logger;
  return logger;
}

}  // namespace

void switchDebugLog(const EngineOption& useDebugLog) {
  if (useDebugLog.asInt())
    debugLogger().start();
  else
    debugLogger().stop();
}

bool debugLogActive() { return debugLogger().active(); }
