// The "Hash" option when the memory cannot be had: after start-up the engine goes on with the
// table it could get and says so in one line; at start-up there is nothing to go on with.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "search/tt.h"
#include "uci/engine.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

TranspositionTable& engineTable() { return Threads.context().table; }

class HashOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initOptions(Options, 4);
    attachOptionActions();
    engineTable().limitMemory(SIZE_MAX);
    ASSERT_TRUE(Options["Hash"].assign("16"));
  }
  void TearDown() override {
    engineTable().limitMemory(SIZE_MAX);
    engineTable().resize(4);
    initOptions(Options, processorCount());
  }

  // Sets "Hash" with the table limited to that many megabytes; returns what the engine wrote on
  // standard output.
  static std::string setHashWithin(size_t limitMegabytes, const std::string& value) {
    engineTable().limitMemory(limitMegabytes << 20);
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    const bool accepted = Options["Hash"].assign(value);
    std::cout.rdbuf(saved);
    EXPECT_TRUE(accepted) << value;
    return captured.str();
  }
};

TEST_F(HashOptionTest, ARefusedSizeIsReportedAndTheOptionTakesTheSizeKept) {
  struct Case {
    size_t limitMegabytes;
    const char* value;
    const char* output;
    int kept;
  };
  const Case cases[] = {
      {64, "32", "", 32},
      {64, "256",
       "info string Failed to allocate 256MB for transposition table; keeping 32MB\n", 32},
      {16, "64", "info string Failed to allocate 64MB for transposition table; using 16MB\n",
       16},
      {64, "8192", "info string Failed to allocate 8192MB for transposition table; keeping 16MB\n",
       16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setHashWithin(c.limitMegabytes, c.value), c.output) << c.value;
    EXPECT_EQ(Options["Hash"].asInt(), c.kept) << c.value;
    EXPECT_EQ(engineTable().sizeInBytes(), size_t(c.kept) << 20) << c.value;
  }
}

void setHashWithNothingToFallBackTo() {
  initOptions(Options, 4);
  attachOptionActions();
  Options["Hash"].assign("16");
  engineTable().limitMemory(size_t(2) << 20);
  Options["Hash"].assign("64");
  std::_Exit(0);  // not reached
}

void startWithoutMemoryForTheTable() {
  initOptions(Options, 4);
  engineTable().limitMemory(size_t(16) << 20);
  startEngine(32);
  std::_Exit(0);  // not reached
}

TEST(HashOptionDeathTest, WithoutAnyTableTheEngineEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(setHashWithNothingToFallBackTo(), ::testing::ExitedWithCode(1),
              "^Failed to allocate 64MB for transposition table\\.\n$");
  EXPECT_EXIT(startWithoutMemoryForTheTable(), ::testing::ExitedWithCode(1),
              "^Failed to allocate 32MB for transposition table\\.\n$");
}

}  // namespace
