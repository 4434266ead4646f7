// The options as typed settings: each option's value reaches its own field and no other, and
// code that sets an option by its field finds the right name.
#include "uci/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci/option_table.h"
#include "uci/options.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { initOptions(options, 8); }

  // A refused value fails inside this helper, but the assertion leaves just the helper and the
  // test goes on.
  void set(const std::string& name, const std::string& value) {
    ASSERT_TRUE(options[name].assign(value)) << name << " = " << value;
  }

  // Every option's field of `settings` as text, in table order.
  static std::vector<std::string> fieldTexts(EngineSettings settings) {
    std::vector<std::string> texts;
    for (const OptionEntry& entry : optionTable())
      texts.push_back(entry.field ? entry.field(settings).text(entry.choices) : "");
    return texts;
  }

  // A value the option accepts other than its default.
  static std::string otherValue(const EngineOption& option) {
    if (option.type() == "spin")
      return std::to_string(option.asInt() == option.max() ? option.min() : option.max());
    if (option.type() == "check") return option.asInt() ? "false" : "true";
    if (option.type() == "combo")
      return option.choices().front() == option.asText() ? option.choices().back()
                                                          : option.choices().front();
    return option.asText() + " other";
  }

  OptionRegistry options;
};

// A field read from two options, or an option read into none, shows as a second field that
// moved or as none that did.
TEST_F(SettingsTest, EachOptionMovesItsOwnFieldAlone) {
  const std::vector<std::string> defaults = fieldTexts(defaultSettings(8));
  ASSERT_EQ(fieldTexts(engineSettings(options)), defaults);
  const auto table = optionTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].field) continue;
    initOptions(options, 8);
    const std::string value = otherValue(options[table[i].name]);
    set(table[i].name, value);
    std::vector<std::string> expected = defaults;
    expected[i] = value;
    EXPECT_EQ(fieldTexts(engineSettings(options)), expected) << table[i].name;
  }
}

// Which option feeds which field, written out by hand: a swap of two options of one type would
// pass the test above.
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
  set("Evaluation", "network");
  set("Hash", "64MB");
  set("UCI_Chess960", "true");
  set("Network File", "other.qnet");

  const EngineSettings settings = engineSettings(options);
  const SearchSettings& search = settings.search;
  EXPECT_EQ(search.multiPV, 3);
  EXPECT_EQ(search.skillLevel, 7);
  EXPECT_TRUE(settings.searchLog);
  EXPECT_EQ(settings.searchLogFile, "other log.txt");
  EXPECT_EQ(search.time.emergencyMoveHorizon, 11);
  EXPECT_EQ(search.time.emergencyBaseTime, 12);
  EXPECT_EQ(search.time.emergencyMoveTime, 13);
  EXPECT_EQ(search.time.minimumThinkingTime, 14);
  EXPECT_EQ(search.time.slowMover, 15);
  EXPECT_FALSE(search.time.ponder);
  EXPECT_TRUE(search.book.ownBook);
  EXPECT_EQ(search.book.file, "other.bin");
  EXPECT_TRUE(search.book.bestMoveOnly);
  EXPECT_EQ(search.evaluation, EvaluationKind::Network);

  const ThreadSettings& threads = settings.threads;
  EXPECT_EQ(threads.threads, 3);
  EXPECT_EQ(threads.minimumSplitDepth, 6);
  EXPECT_EQ(threads.maxThreadsPerSplitPoint, 7);
  EXPECT_FALSE(threads.sleepingThreads);
  EXPECT_EQ(threads.mode, ParallelMode::SharedTable);

  EXPECT_EQ(settings.hashMegabytes, 64);  // a spin reads as its leading number
  EXPECT_TRUE(settings.chess960);
  EXPECT_EQ(settings.networkFile, "other.qnet");
  EXPECT_FALSE(settings.debugLog);
}

TEST_F(SettingsTest, AFieldNamesItsOption) {
  EXPECT_STREQ(optionName(&EngineSettings::hashMegabytes), "Hash");
  EXPECT_STREQ(optionName(&EngineSettings::threads, &ThreadSettings::threads), "Threads");
  // The first field of its structs, at their address: the type tells them apart.
  EXPECT_STREQ(optionName(&EngineSettings::search, &SearchSettings::multiPV), "MultiPV");
  EXPECT_STREQ(optionName(&EngineSettings::search, &SearchSettings::time,
                          &TimeSettings::emergencyMoveHorizon),
               "Emergency Move Horizon");
  EXPECT_STREQ(optionName(&EngineSettings::weights, &WeightPercentages::analyseMode),
               "UCI_AnalyseMode");
}

}  // namespace
