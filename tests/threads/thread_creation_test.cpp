// A thread the system will not give: the engine names it and ends with status 1, instead of
// aborting or hanging while other threads still run. The refusal is injected, so it comes at a
// chosen thread whatever the machine.
#include <cstddef>

#include <gtest/gtest.h>

#include "support/engine_tables.h"
#include "threads/search_thread.h"
#include "threads/thread_pool.h"

namespace {

TEST(ThreadCreationDeathTest, RefusedThreadEndsTheProcessWithItsNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (std::size_t refused : {std::size_t(1), std::size_t(3)}) {
    EXPECT_EXIT(
        {
          static std::size_t refusedNumber;
          refusedNumber = refused;
          SearchThread::refuseCreation = [](std::size_t number) { return number == refusedNumber; };
          initEngineTables();
          ThreadPool pool;
          ThreadSettings settings;
          settings.threads = 4;
          pool.init(settings);
        },
        ::testing::ExitedWithCode(1), "^Failed to create thread number " +
                                          std::to_string(refused) + "\n$")
        << refused;
  }
}

// The timer is made before the pool has threads, so it counts as thread number 0.
TEST(ThreadCreationDeathTest, ARefusedTimerIsThreadNumberZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SearchThread::refuseCreation = [](std::size_t) { return true; };
        initEngineTables();
        ThreadPool pool;
        pool.init(ThreadSettings());
      },
      ::testing::ExitedWithCode(1), "^Failed to create thread number 0\n$");
}

}  // namespace
