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
#include "threads/search_thread.h"
#include "threads/thread_pool.h"
#include "uci/uci.h"

namespace {

// Refuses the thread with this number, or every thread when it is `AllThreads`.
constexpr std::size_t AllThreads = std::size_t(-1);
std::size_t refusedNumber = AllThreads;

void refuse(std::size_t number) {
  refusedNumber = number;
  SearchThread::refuseCreation = [](std::size_t threadNumber) {
    return refusedNumber == AllThreads || threadNumber == refusedNumber;
  };
}

class ThreadCreationTest : public ::testing::Test {
 protected:
  void SetUp() override { initEngineTables(); }
  void TearDown() override { SearchThread::refuseCreation = nullptr; }
};

TEST_F(ThreadCreationTest, ThePoolNamesTheRefusedThreadAndKeepsTheOnesBefore) {
  for (std::size_t refused : {std::size_t(1), std::size_t(3)}) {
    refuse(refused);
    ThreadPool pool;
    ThreadSettings settings;
    settings.threads = 4;
    EXPECT_EQ(pool.init(settings), refused);
    EXPECT_EQ(pool.size(), refused);
    // A later change tries again, and gets as far as the system lets it.
    SearchThread::refuseCreation = nullptr;
    EXPECT_EQ(pool.applyThreadSettings(settings), std::nullopt);
    EXPECT_EQ(pool.size(), 4u);
    pool.exit();
  }
}

// The timer is made before the pool has threads, so it counts as thread number 0, like the
// main search thread; without either the pool has no thread at all.
TEST_F(ThreadCreationTest, ARefusedTimerOrMainThreadIsThreadNumberZero) {
  refuse(AllThreads);
  ThreadPool withoutTimer;
  EXPECT_EQ(withoutTimer.init(ThreadSettings()), std::size_t(0));
  EXPECT_EQ(withoutTimer.size(), 0u);
  withoutTimer.exit();
}

std::string programDiesOnRefusal(std::size_t refused) {
  return "^Failed to create thread number " + std::to_string(refused) + "\n$";
}

// The program's engine, with four threads by default: the refusal ends the process.
void startProgramEngine(std::size_t refused) {
  refuse(refused);
  std::istringstream input;
  std::ostringstream output;
  SessionSettings settings;
  settings.processors = 4;
  UciSession engine(input, output, std::cerr, settings);
}

TEST_F(ThreadCreationTest, ARefusedThreadEndsTheProgramWithItsNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (std::size_t refused : {std::size_t(0), std::size_t(1), std::size_t(3)})
    EXPECT_EXIT(startProgramEngine(refused), ::testing::ExitedWithCode(1),
                programDiesOnRefusal(refused))
        << refused;
  EXPECT_EXIT(startProgramEngine(AllThreads), ::testing::ExitedWithCode(1),
              programDiesOnRefusal(0));
}

TEST_F(ThreadCreationTest, ARefusedThreadLaterInTheProgramEndsItToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::istringstream input;
        std::ostringstream output;
        SessionSettings settings;
        settings.processors = 1;
        UciSession engine(input, output, std::cerr, settings);
        refuse(2);
        engine.execute("setoption name Threads value 4");
      },
      ::testing::ExitedWithCode(1), programDiesOnRefusal(2));
}

}  // namespace
