// The debug log copies every character an engine reads from its input and writes to its
// standard output into "io_log.txt", each line marked ">> " (read) or "<< " (written). It slides
// a tee stream buffer under the two streams, so no other code knows it is on. Each engine has
// its own; two engines logging at once both append to the file of the working directory.
#pragma once

#include <fstream>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

class Output;

class DebugLog {
 public:
  // The log of the engine that reads `input` and writes through `output`; both must outlive
  // it. Off until switched on.
  DebugLog(std::istream& input, Output& output);
  // Stops the log, which hands the streams their own buffers back.
  ~DebugLog();
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  // Starts the log, or stops it. Starting twice or stopping twice changes nothing the second
  // time. When the file cannot be opened the engine carries on without a log.
  void switchLog(bool on);

 private:
  class Tie;

  void start();
  void stop();

  // Copies text that passed through one of the tees: a whole line, or what was left of one. A
  // direction prefix starts every line of the file. The command loop (reading) and whichever
  // thread holds the output lock (writing) may both get here, so the file has a lock of its
  // own.
  void log(const std::string& text, const char* prefix);
  void flushFile();

  std::istream& input;
  Output& output;
  std::mutex fileLock;
  std::ofstream file;
  char lastLogged = '\n';
  std::unique_ptr<Tie> inputTie;
  std::unique_ptr<Tie> outputTie;
};
