// Drives the real engine binary from a test: pipes to its standard input, output and error,
// reads with time-outs so that a stuck engine fails its test instead of hanging it, and kills
// the process when the object goes out of scope.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quenmoor_test {

using namespace std::chrono_literals;

// Generous enough for sanitizer builds on a loaded two-core machine.
inline constexpr std::chrono::milliseconds DefaultTimeout = 20s;

class EngineProcess {
 public:
  // Starts QUENMOOR_BINARY with the given arguments, in the given working directory (the
  // test's own when empty); or another program, by its path, such as an adaptor that runs the
  // engine in turn.
  explicit EngineProcess(const std::vector<std::string>& arguments = {},
                         const std::string& workingDirectory = {},
                         const std::string& program = QUENMOOR_BINARY);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  bool started() const { return pid > 0; }

  // Sends a line (a newline is added). Returns false when the engine no longer reads.
  bool writeLine(std::string_view line);
  // Sends raw text as it is, e.g. a last line without a newline.
  bool writeRaw(std::string_view text);
  // Closes the engine's standard input: end of input.
  void closeInput();

  // The next line of standard output without its newline; nullopt on time-out or when the
  // output has ended. A last line without a newline is returned once the output ends.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = DefaultTimeout);
  // Reads lines until one satisfies the predicate and returns all of them, the matching one
  // last. Records a test failure (with everything read so far) on time-out or end of output.
  std::vector<std::string> readUntil(const std::function<bool(const std::string&)>& predicate,
                                     std::chrono::milliseconds timeout = DefaultTimeout);
  // Everything remaining on standard output up to its end. Records a failure on time-out.
  std::string readAllOutput(std::chrono::milliseconds timeout = DefaultTimeout);

  // The same for standard error.
  std::optional<std::string> readErrorLine(std::chrono::milliseconds timeout = DefaultTimeout);
  std::string readAllError(std::chrono::milliseconds timeout = DefaultTimeout);

  // Waits for the process to end: its exit status, 128 + the signal number when a signal
  // ended it, nullopt on time-out (the process is left running for the destructor to kill).
  std::optional<int> waitExit(std::chrono::milliseconds timeout = DefaultTimeout);

 private:
  struct Channel {
    int fd = -1;
    std::string buffer;
    bool ended = false;
  };

  // Reads what is available on a channel, waiting at most until the deadline; false on
  // time-out.
  bool fill(Channel& channel, std::chrono::steady_clock::time_point deadline);
  std::optional<std::string> nextLine(Channel& channel, std::chrono::milliseconds timeout);
  std::string readAll(Channel& channel, std::chrono::milliseconds timeout, const char* what);

  pid_t pid = -1;
  int inputFd = -1;
  Channel output;
  Channel error;
  std::optional<int> exitStatus;
};

// A fresh directory under the system's temporary directory, removed with its contents when the
// object goes out of scope.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return directory; }
  std::string file(const std::string& name) const { return directory + "/" + name; }

 private:
  std::string directory;
};

// Whether a line is the engine's start-up identification: "Quenmoor", two blanks, a six-digit
// build stamp, " 64bit SSE4.2 by " and the authors.
bool isIdentificationLine(const std::string& line);

// The whole content of a file, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

}  // namespace quenmoor_test
