/*
 * Runs a child program behind three pipes and lets a test talk to it under deadlines. The
 * constructor forks and keeps the parent's pipe ends; writes go straight to the input pipe, while
 * reads pass through fill, which appends bytes to a per-channel buffer that nextLine and readAll
 * consume. waitExit drains through the same fill, so text arriving meanwhile stays buffered for
 * later reads. Once the child is reaped its status is stored, and the destructor kills only a
 * child without one.
 */
#include "support/engine_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quenmoor_test {

namespace {

// Resetting to -1 makes a repeated close harmless; the number could by then belong to another open
// file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Clamped at zero because poll takes a negative time-out as "wait for ever".
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : int(left.count());
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& arguments,
                             const std::string& workingDirectory, const std::string& program) {
  // A test writing to an engine that has died must fail, not be killed by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  int toChild[2], fromChild[2], errorFromChild[2];
  // With O_CLOEXEC the exec closes the original pipe ends in the child, while the copies made by
  // dup2 stay open. Otherwise the child would hold a write end of its own input and never see it
  // end. When a pipe fails, pid stays -1 and started() is false.
  if (::pipe2(toChild, O_CLOEXEC) != 0) return;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]), ::close(toChild[1]);
    return;
  }
  if (::pipe2(errorFromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]), ::close(toChild[1]), ::close(fromChild[0]), ::close(fromChild[1]);
    return;
  }

  // Everything the child needs is prepared before the fork: after it only async-signal-safe
  // calls are allowed.
  std::string binary = program;
  std::vector<std::string> words{binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers refer into the strings of words, which must stay unchanged until the exec;
  // execv needs the closing null.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid = ::fork();
  if (pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::dup2(errorFromChild[1], STDERR_FILENO);
    // 126 means the directory could not be entered and 127 that the exec failed, as in a shell.
    // started() is true even then, since the fork succeeded. _exit skips the exit handlers and
    // stdio buffers copied from the test.
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }

  ::close(toChild[0]);
  ::close(fromChild[1]);
  ::close(errorFromChild[1]);
  // The child's ends had to be closed here first: a read reports the end only when no process
  // holds the write end.
  inputFd = toChild[1];
  output.fd = fromChild[0];
  error.fd = errorFromChild[0];
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << binary;
    closeInput();
    closeFd(output.fd);
    closeFd(error.fd);
  }
}

EngineProcess::~EngineProcess() {
  closeInput();
  // A reaped child's pid may already belong to another process, so it must not be signalled. After
  // a kill, the wait keeps a zombie from staying behind.
  if (pid > 0 && !exitStatus) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
  closeFd(output.fd);
  closeFd(error.fd);
}

bool EngineProcess::writeRaw(std::string_view text) {
  // One write may take only part of the text, so the rest is sent again. Empty text succeeds even
  // when the input is closed.
  while (!text.empty()) {
    if (inputFd < 0) return false;
    ssize_t written = ::write(inputFd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(std::size_t(written));
  }
  return true;
}

bool EngineProcess::writeLine(std::string_view line) {
  return writeRaw(std::string(line) + "\n");
}

void EngineProcess::closeInput() { closeFd(inputFd); }

// True means "look again", not "data arrived": an interruption or the end of the stream also gives
// true, so callers recheck the buffer and ended.
bool EngineProcess::fill(Channel& channel, std::chrono::steady_clock::time_point deadline) {
  // poll ignores a negative descriptor and would sleep out the whole time-out, so a closed channel
  // counts as ended.
  if (channel.ended || channel.fd < 0) {
    channel.ended = true;
    return true;
  }
  pollfd request{channel.fd, POLLIN, 0};
  int ready = ::poll(&request, 1, millisecondsUntil(deadline));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return false;
  char chunk[4096];
  ssize_t count = ::read(channel.fd, chunk, sizeof chunk);
  if (count < 0 && errno == EINTR) return true;
  // Zero bytes is the end of the stream; a read error is treated the same way.
  if (count <= 0)
    channel.ended = true;
  else
    channel.buffer.append(chunk, std::size_t(count));
  return true;
}

std::optional<std::string> EngineProcess::nextLine(Channel& channel,
                                                   std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is searched before any read, so lines already received come back even with a zero
    // time-out. A chunk "a\nb\nc" yields "a" and "b"; "c" waits for its newline or the end.
    std::size_t newline = channel.buffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = channel.buffer.substr(0, newline);
      channel.buffer.erase(0, newline + 1);
      return line;
    }
    if (channel.ended) {
      if (channel.buffer.empty()) return std::nullopt;
      std::string rest;
      rest.swap(channel.buffer);
      return rest;
    }
    // On a time-out a partial line stays buffered for the next call.
    if (!fill(channel, deadline)) return std::nullopt;
  }
}

std::string EngineProcess::readAll(Channel& channel, std::chrono::milliseconds timeout,
                                   const char* what) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!channel.ended)
    if (!fill(channel, deadline)) {
      // The failure does not end the test: the text read so far is still returned, and the buffer
      // is emptied.
      ADD_FAILURE() << "timed out waiting for the end of " << what << "; read so far:\n"
                    << channel.buffer;
      break;
    }
  std::string all;
  all.swap(channel.buffer);
  return all;
}

std::optional<std::string> EngineProcess::readLine(std::chrono::milliseconds timeout) {
  return nextLine(output, timeout);
}

std::vector<std::string> EngineProcess::readUntil(
    const std::function<bool(const std::string&)>& predicate, std::chrono::milliseconds timeout) {
  // One deadline covers all the lines together; each call gets only the time that is left.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> lines;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::optional<std::string> line = nextLine(output, std::max(left, 0ms));
    if (!line) {
      std::ostringstream seen;
      for (const std::string& l : lines) seen << l << "\n";
      ADD_FAILURE() << (output.ended ? "output ended" : "timed out")
                    << " before the expected line; read so far:\n"
                    << seen.str();
      return lines;
    }
    lines.push_back(*line);
    if (predicate(*line)) return lines;
  }
}

std::string EngineProcess::readAllOutput(std::chrono::milliseconds timeout) {
  return readAll(output, timeout, "standard output");
}

std::optional<std::string> EngineProcess::readErrorLine(std::chrono::milliseconds timeout) {
  return nextLine(error, timeout);
}

std::string EngineProcess::readAllError(std::chrono::milliseconds timeout) {
  return readAll(error, timeout, "standard error");
}

std::optional<int> EngineProcess::waitExit(std::chrono::milliseconds timeout) {
  // A reaped child cannot be waited for twice, so the stored status answers later calls.
  if (exitStatus || pid <= 0) return exitStatus;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Keep the pipes drained so an engine writing a lot is never blocked on a full pipe.
    if (!output.ended) fill(output, std::chrono::steady_clock::now());
    if (!error.ended) fill(error, std::chrono::steady_clock::now());

    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
      exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitStatus;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    // Tested after waitpid, so even a zero time-out checks the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(2ms);
  }
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quenmoor-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable string. On failure directory stays empty
  // and the destructor removes nothing.
  if (::mkdtemp(pattern.data()) != nullptr) directory = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
}

bool isIdentificationLine(const std::string& line) {
  const std::string head = "Quenmoor  ";
  const std::string tail = " 64bit SSE4.2 by the Quenmoor developers";
  // This exact length keeps the fixed offsets below in range: the digits stand at 10 to 15 and the
  // tail starts at 16.
  if (line.size() != head.size() + 6 + tail.size()) return false;
  if (line.compare(0, head.size(), head) != 0) return false;
  if (line.compare(head.size() + 6, tail.size(), tail) != 0) return false;
  for (std::size_t i = head.size(); i < head.size() + 6; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  // An empty file gives empty text, not nullopt.
  content << file.rdbuf();
  return content.str();
}

}  // namespace quenmoor_test
