// An engine's output: its standard output, shared by the command loop and every search thread,
// and its error stream, which carries the benchmark's report and the messages of failures.
// Each reply, whether one line or several, is written whole under the engine's one output lock,
// so that text from different threads never interleaves; lines on the error stream take the
// same lock, so that whoever reads both streams gets their lines one at a time and in order.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string_view>

class Output {
 public:
  // Writes to `standardOutput` and `errors`, which must outlive the object.
  Output(std::ostream& standardOutput, std::ostream& errors);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Takes the output lock and returns standard output. The caller ends its text with a
  // newline (std::endl flushes) and hands the stream back with syncEnd.
  std::ostream& syncOut();
  void syncEnd(std::ostream& out);

  // Writes a whole text, a newline after it, and flushes, all under the lock: on standard
  // output, or on the error stream.
  void writeLine(std::string_view text);
  void writeErrorLine(std::string_view text);

  // Flushes standard output under the lock.
  void flush();

 private:
  std::mutex outputLock;
  std::ostream& standardOutput;
  std::ostream& errors;
};

// syncOut and syncEnd as a scope: the lock is held from construction to destruction.
class OutputGuard {
 public:
  explicit OutputGuard(Output& output);
  ~OutputGuard();
  OutputGuard(const OutputGuard&) = delete;
  OutputGuard& operator=(const OutputGuard&) = delete;

  std::ostream& stream() { return out; }

 private:
  Output& output;
  std::ostream& out;
};
