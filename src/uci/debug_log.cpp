#include "uci/debug_log.h"

#include <istream>
#include <ostream>
#include <streambuf>

#include "uci/output.h"

namespace {

constexpr const char* LogFileName = "io_log.txt";

}  // namespace

// A stream buffer without a buffer of its own, so that every character passes through its
// virtual operations on the way to or from the buffer it wraps. The characters of the line in
// progress are kept until its newline and then reach the log as one whole line, so that a
// command read while a search prints is never cut into the middle of an output line.
class DebugLog::Tie : public std::streambuf {
 public:
  Tie(std::streambuf* wrapped, DebugLog& log, const char* prefix)
      : wrappedBuffer(wrapped), debugLog(log), prefix(prefix) {}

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
  DebugLog& debugLog;
  const char* prefix;
  // The input side is only read by the command loop, the output side only written under the
  // output lock, so each line in progress has one user at a time.
  std::string lineInProgress;
};

int DebugLog::Tie::sync() {
  debugLog.flushFile();
  return wrappedBuffer->pubsync();
}

void DebugLog::Tie::record(char c) {
  lineInProgress += c;
  if (c == '\n') flushLine();
}

void DebugLog::Tie::flushLine() {
  if (lineInProgress.empty()) return;
  debugLog.log(lineInProgress, prefix);
  lineInProgress.clear();
}

// End of input may be seen by a peek as well as by a read; either way the last line, which had
// no newline, is complete and goes to the log.
DebugLog::Tie::int_type DebugLog::Tie::underflow() {
  int_type c = wrappedBuffer->sgetc();
  if (traits_type::eq_int_type(c, traits_type::eof())) flushLine();
  return c;
}

// The character goes through whatever happens to the log: a full disk must not silence the
// engine. End of input is passed on as it is, never logged as a character.
DebugLog::Tie::int_type DebugLog::Tie::uflow() {
  int_type c = wrappedBuffer->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    flushLine();
  else
    record(traits_type::to_char_type(c));
  return c;
}

DebugLog::Tie::int_type DebugLog::Tie::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
  int_type written = wrappedBuffer->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(written, traits_type::eof()))
    record(traits_type::to_char_type(written));
  return written;
}

DebugLog::DebugLog(std::istream& input, Output& output) : input(input), output(output) {}

DebugLog::~DebugLog() { stop(); }

void DebugLog::switchLog(bool on) {
  if (on)
    start();
  else
    stop();
}

void DebugLog::start() {
  if (file.is_open()) return;
  file.open(LogFileName, std::ios::out | std::ios::app);
  // Without a file there is nothing to copy to: leave the streams alone so the engine keeps
  // talking to its interface.
  if (!file.is_open()) return;
  // Each period wraps the buffers the streams have now.
  inputTie = std::make_unique<Tie>(input.rdbuf(), *this, ">> ");
  input.rdbuf(inputTie.get());
  // A search thread may be writing a line; swap the buffer between lines, not inside one.
  OutputGuard guard(output);
  outputTie = std::make_unique<Tie>(guard.stream().rdbuf(), *this, "<< ");
  guard.stream().rdbuf(outputTie.get());
}

void DebugLog::stop() {
  if (!file.is_open()) return;
  {
    OutputGuard guard(output);
    guard.stream().rdbuf(outputTie->wrapped());
    outputTie->flushLine();
  }
  input.rdbuf(inputTie->wrapped());
  inputTie->flushLine();
  file.close();
}

void DebugLog::log(const std::string& text, const char* prefix) {
  std::lock_guard<std::mutex> guard(fileLock);
  if (lastLogged == '\n') file << prefix;
  file << text;
  lastLogged = text.back();
}

void DebugLog::flushFile() {
  std::lock_guard<std::mutex> guard(fileLock);
  file.flush();
}
