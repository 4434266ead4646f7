// A thread the system will not give: the engine names it and ends with status 1, instead of
// aborting or hanging while other threads still run.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/engine_process.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUENMOOR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUENMOOR_SANITIZED 1
#endif
#endif

namespace {

struct Outcome {
  int status = -1;
  std::string error;
};

// Runs the engine with its address space capped at `kilobytes` and asks for the most threads.
[[maybe_unused]] Outcome runWithAddressSpace(long kilobytes, const std::string& errorFile) {
  const std::string command = "ulimit -v " + std::to_string(kilobytes) +
                              " && printf 'setoption name Threads value 32\\nisready\\nquit\\n' | " +
                              QUENMOOR_BINARY + " > /dev/null 2> " + errorFile;
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  outcome.error = quenmoor_test::readFile(errorFile).value_or("");
  return outcome;
}

TEST(ThreadCreationTest, RefusedThreadEndsTheProcessWithItsNumber) {
#ifdef QUENMOOR_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need an unlimited address space";
#else
  // Each search thread needs its stack and its caches; somewhere in this range the system runs
  // out while the pool grows. Every run must end cleanly: all threads made, or one message.
  quenmoor_test::TemporaryDirectory directory;
  bool refused = false;
  for (long megabytes = 160; megabytes <= 480; megabytes += 40) {
    const Outcome outcome = runWithAddressSpace(megabytes * 1024, directory.file("error.txt"));
    const std::string prefix = "Failed to create thread number ";
    if (outcome.error.rfind(prefix, 0) == 0) {
      refused = true;
      EXPECT_EQ(outcome.status, 1) << megabytes << " MB";
      const std::string number = outcome.error.substr(prefix.size());
      EXPECT_GT(std::atoi(number.c_str()), 0) << outcome.error;
      EXPECT_EQ(number.back(), '\n');
    } else if (!outcome.error.empty()) {
      // Too little even for the transposition table.
      EXPECT_EQ(outcome.error.rfind("Failed to allocate ", 0), 0u) << outcome.error;
      EXPECT_EQ(outcome.status, 1) << megabytes << " MB";
    } else {
      EXPECT_EQ(outcome.status, 0) << megabytes << " MB";
    }
  }
  EXPECT_TRUE(refused) << "no address-space cap in the range refused a thread";
#endif
}

}  // namespace
