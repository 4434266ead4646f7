// The options as the search and the pool see them: their defaults are the settings' own, and
// every option reaches its own field.
#include "uci/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "uci/options.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { initOptions(options, 8); }

  void set(const std::string& name, const std::string& value) {
    ASSERT_TRUE(options[name].assign(value)) << name << " = " << value;
  }

  OptionRegistry options;
};

TEST_F(SettingsTest, DefaultOptionsGiveTheDefaultSettings) {
  const SearchSettings search = searchSettings(options);
  const SearchSettings plain;
  EXPECT_EQ(search.multiPV, plain.multiPV);
  EXPECT_EQ(search.skillLevel, plain.skillLevel);
  EXPECT_EQ(search.time.emergencyMoveHorizon, plain.time.emergencyMoveHorizon);
  EXPECT_EQ(search.time.emergencyBaseTime, plain.time.emergencyBaseTime);
  EXPECT_EQ(search.time.emergencyMoveTime, plain.time.emergencyMoveTime);
  EXPECT_EQ(search.time.minimumThinkingTime, plain.time.minimumThinkingTime);
  EXPECT_EQ(search.time.slowMover, plain.time.slowMover);
  EXPECT_EQ(search.time.ponder, plain.time.ponder);
  EXPECT_EQ(search.book.ownBook, plain.book.ownBook);
  EXPECT_EQ(search.book.file, plain.book.file);
  EXPECT_EQ(search.book.bestMoveOnly, plain.book.bestMoveOnly);
}

TEST_F(SettingsTest, EveryOptionReachesItsOwnSetting) {
  set("MultiPV", "3");
  set("Skill Level", "7");
  set("Use Search Log", "true");
  set("Emergency Move Horizon", "11");
  set("Emergency Base Time", "12");
  set("Emergency Move Time", "13");
  set("Minimum Thinking Time", "14");
  set("Slow Mover", "15");
  set("Ponder", "false");
  set("OwnBook", "true");
  set("Book File", "other.bin");
  set("Best Book Move", "true");
  set("Threads", "3");
  set("Min Split Depth", "6");
  set("Max Threads per Split Point", "7");
  set("Use Sleeping Threads", "false");
  set("Search Log Filename", "other log.txt");
  set("Parallel Search", "Shared Table");

  const SearchSettings search = searchSettings(options);
  EXPECT_EQ(search.multiPV, 3);
  EXPECT_EQ(search.skillLevel, 7);
  EXPECT_EQ(search.time.emergencyMoveHorizon, 11);
  EXPECT_EQ(search.time.emergencyBaseTime, 12);
  EXPECT_EQ(search.time.emergencyMoveTime, 13);
  EXPECT_EQ(search.time.minimumThinkingTime, 14);
  EXPECT_EQ(search.time.slowMover, 15);
  EXPECT_FALSE(search.time.ponder);
  EXPECT_TRUE(search.book.ownBook);
  EXPECT_EQ(search.book.file, "other.bin");
  EXPECT_TRUE(search.book.bestMoveOnly);

  const ThreadSettings threads = threadSettings(options);
  EXPECT_EQ(threads.threads, 3);
  EXPECT_EQ(threads.minimumSplitDepth, 6);
  EXPECT_EQ(threads.maxThreadsPerSplitPoint, 7);
  EXPECT_FALSE(threads.sleepingThreads);
  EXPECT_EQ(threads.mode, ParallelMode::SharedTable);
}

}  // namespace
