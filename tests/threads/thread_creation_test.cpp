// A thread the system will not give. The pool says which one and keeps the threads it made
// before it; the program names it and ends with status 1, instead of aborting or hanging while
// other threads still run. The refusal is injected, so it comes at a chosen thread whatever the
// machine.
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/engine_tables.h"
#include "support/refusing_threads.h"
#include "threads/search_thread.h"
#include "threads/thread_pool.h"
#include "uci/uci.h"

namespace {

class ThreadCreationTest : public ::testing::Test {
 protected:
  void SetUp() override { initEngineTables(); }
  RefusingThreads system;
};

TEST_F(ThreadCreationTest, ThePoolNamesTheRefusedThreadAndKeepsTheOnesBefore) {
  for (std::size_t refused : {std::size_t(1), std::size_t(3)}) {
    system.refusedNumber = refused;
    ThreadPool pool;
    pool.useThreadFactory(system);
    ThreadSettings settings;
    settings.threads = 4;
    EXPECT_EQ(pool.init(settings), refused);
    EXPECT_EQ(pool.size(), refused);
    // A later change tries again, and gets as far as the system lets it.
    system.refusedNumber = std::size_t(99);
    EXPECT_EQ(pool.applyThreadSettings(settings), std::nullopt);
    EXPECT_EQ(pool.size(), 4u);
    pool.exit();
  }
}

// The timer is made before the pool has threads, so it counts as thread number 0, like the
// main search thread; without either the pool has no thread at all.
TEST_F(ThreadCreationTest, ARefusedTimerOrMainThreadIsThreadNumberZero) {
  ThreadPool withoutTimer;
  withoutTimer.useThreadFactory(system);
  EXPECT_EQ(withoutTimer.init(ThreadSettings()), std::size_t(0));
  EXPECT_EQ(withoutTimer.size(), 0u);
  withoutTimer.exit();
}

std::string programDiesOnRefusal(std::size_t refused) {
  return "^Failed to create thread number " + std::to_string(refused) + "\n$";
}

// The program's engine on `processors` processors (its default thread count), refusing the
// thread `refused`, with `command` run once it has started: the refusal ends the process.
void runProgramEngine(std::size_t refused, unsigned processors, const std::string& command) {
  RefusingThreads system;
  system.refusedNumber = refused;
  std::istringstream input;
  std::ostringstream output;
  SessionSettings settings;
  settings.processors = processors;
  settings.threadFactory = &system;
  UciSession engine(input, output, std::cerr, settings);
  if (!command.empty()) engine.execute(command);
}

TEST_F(ThreadCreationTest, ARefusedThreadEndsTheProgramWithItsNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (std::size_t refused : {std::size_t(0), std::size_t(1), std::size_t(3)})
    EXPECT_EXIT(runProgramEngine(refused, 4, ""), ::testing::ExitedWithCode(1),
                programDiesOnRefusal(refused))
        << refused;
  EXPECT_EXIT(runProgramEngine(RefusingThreads::AllThreads, 4, ""), ::testing::ExitedWithCode(1),
              programDiesOnRefusal(0));
}

TEST_F(ThreadCreationTest, ARefusedThreadLaterInTheProgramEndsItToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runProgramEngine(2, 1, "setoption name Threads value 4"),
              ::testing::ExitedWithCode(1), programDiesOnRefusal(2));
}

}  // namespace
