// The "Hash" option when the memory cannot be had: after start-up the engine goes on with the
// table it could get and says so in one line; at start-up there is nothing to go on with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "search/tt.h"
#include "support/limited_table_memory.h"
#include "uci/uci.h"

namespace {

SessionSettings smallMachine() {
  SessionSettings settings;
  settings.processors = 1;
  return settings;
}

// A session on string streams whose table may be limited.
class HashOptionTest : public ::testing::Test {
 protected:
  HashOptionTest() : session(input, output, errors, smallMachine()) { table().useMemory(memory); }

  void SetUp() override { ASSERT_TRUE(session.options()["Hash"].assign("16")); }

  TranspositionTable& table() { return session.pool().resources().table(); }

  // Sets "Hash" with the table limited to that many megabytes; returns what the engine wrote on
  // standard output meanwhile.
  std::string setHashWithin(size_t limitMegabytes, const std::string& value) {
    memory.limit = limitMegabytes << 20;
    const size_t before = output.str().size();
    EXPECT_TRUE(session.options()["Hash"].assign(value)) << value;
    return output.str().substr(before);
  }

  // Declared before the session, whose table gives its array back to it.
  LimitedTableMemory memory{SIZE_MAX};
  std::istringstream input;
  std::ostringstream output, errors;
  UciSession session;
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
    EXPECT_EQ(session.options()["Hash"].asInt(), c.kept) << c.value;
    EXPECT_EQ(table().sizeInBytes(), size_t(c.kept) << 20) << c.value;
  }
  EXPECT_EQ(errors.str(), "");
}

void setHashWithNothingToFallBackTo() {
  std::istringstream input;
  std::ostringstream output;
  LimitedTableMemory memory(size_t(2) << 20);
  UciSession session(input, output, std::cerr, smallMachine());
  session.options()["Hash"].assign("16");
  session.pool().resources().table().useMemory(memory);
  session.options()["Hash"].assign("64");
  std::_Exit(0);  // not reached
}

TEST(HashOptionDeathTest, WithoutAnyTableTheEngineEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(setHashWithNothingToFallBackTo(), ::testing::ExitedWithCode(1),
              "^Failed to allocate 64MB for transposition table\\.\n$");
}

}  // namespace
