#include "uci/debug_log.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "uci/output.h"

namespace {

constexpr const char* LogFileName = "io_log.txt";

class DebugLogger;

// A stream buffer without a buffer of its own, so that every character passes through its
// virtual operations on the way to or from the buffer it wraps. The characters of the line in
// progress are kept until its newline and then reach the log as one whole line, so that a
// command read while a search prints is never cut into the middle of an output line.
class Tie : public std::streambuf {
 public:
  Tie(std::streambuf* wrapped, DebugLogger& logger, const char* prefix)
      : wrappedBuffer(wrapped), logger(logger), prefix(prefix) {}

  std::streambuf* wrapped() const { return wrappedBuffer; }

  // Hands an unfinished line to the log as it stands: at the end of input, and when logging
  // stops. Only the thread that owns this direction may call it.
  void flushLine();

 protected:
  int sync() override;
  int_type underflow() override;  // a peek logs nothing
  int_type uflow() override;
  int_type overflow(int_type c) override;

 private:
  void record(char c);

  std::streambuf* wrappedBuffer;
  DebugLogger& logger;
  const char* prefix;
  // The input side is only read by the command loop, the output side only written under the
  // output lock, so each line in progress has one user at a time.
  std::string lineInProgress;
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
      outputTie.flushLine();
    }
    std::cin.rdbuf(inputTie.wrapped());
    inputTie.flushLine();
    file.close();
  }

  bool active() const { return file.is_open(); }

  // Copies text that passed through a tie: a whole line, or what was left of one. A direction
  // prefix starts every line of the file. The command loop (reading) and whichever thread
  // holds the output lock (writing) may both get here, so the file has a lock of its own.
  void log(const std::string& text, const char* prefix) {
    std::lock_guard<std::mutex> guard(fileLock);
    if (lastLogged == '\n') file << prefix;
    file << text;
    lastLogged = text.back();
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

void Tie::record(char c) {
  lineInProgress += c;
  if (c == '\n') flushLine();
}

void Tie::flushLine() {
  if (lineInProgress.empty()) return;
  logger.log(lineInProgress, prefix);
  lineInProgress.clear();
}

// End of input may be seen by a peek as well as by a read; either way the last line, which had
// no newline, is complete and goes to the log.
Tie::int_type Tie::underflow() {
  int_type c = wrappedBuffer->sgetc();
  if (traits_type::eq_int_type(c, traits_type::eof())) flushLine();
  return c;
}

// The character goes through whatever happens to the log: a full disk must not silence the
// engine. End of input is passed on as it is, never logged as a character.
Tie::int_type Tie::uflow() {
  int_type c = wrappedBuffer->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    flushLine();
  else
    record(traits_type::to_char_type(c));
  return c;
}

Tie::int_type Tie::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
  int_type written = wrappedBuffer->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(written, traits_type::eof()))
    record(traits_type::to_char_type(written));
  return written;
}

// Made the first time the option changes, around the streams' buffers at that moment, and
// destroyed at exit, which hands the streams their own buffers back.
DebugLogger& debugLogger() {
  static DebugLogger logger;
  return logger;
}

}  // namespace

void switchDebugLog(bool on) {
  if (on)
    debugLogger().start();
  else
    debugLogger().stop();
}

bool debugLogActive() { return debugLogger().active(); }
