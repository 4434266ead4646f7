/*
 * Feeds the words of "setoption" commands to an option registry and checks the stored values, the
 * request handed back and the runs of change actions. Each test gets a registry freshly filled for
 * four processors, so what one test sets never reaches the next. Within a test, state carries over
 * from one command to the next, and several expectations rest on that order. The registry's size
 * is checked again after lookups and refused commands, because neither may add an entry.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "uci/option_table.h"
#include "uci/options.h"

namespace {

class OptionRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { initOptions(options, 4); }

  // Runs the words after "setoption" and returns the request it made.
  SetOptionRequest setoption(const std::string& arguments) {
    std::istringstream words(arguments);
    return setOption(options, words);
  }

  // Counts the runs of a named option's change action.
  int& countActions(const std::string& name) {
    // The action holds a pointer to the fixture and the counter is a member, so the returned
    // reference keeps showing later runs. Calling this for two options would add their runs
    // together.
    options.setChangeAction(name, [this](const EngineOption&) { ++actionRuns; });
    return actionRuns;
  }

  OptionRegistry options;
  int actionRuns = 0;
};

// The names and their order are pinned by the "uci" reply (identification_test.cpp); here, that
// each option knows its own place in that order.
TEST_F(OptionRegistryTest, EachOptionKnowsItsPlaceInTheListing) {
  std::size_t index = 0;
  for (const auto& [name, option] : options.inListingOrder())
    EXPECT_EQ(option.index(), index++) << name;
  // After the loop the index equals the number of entries visited, so a listing that is too short
  // fails here even if its indexes agree.
  EXPECT_EQ(index, 32u);
}

TEST_F(OptionRegistryTest, ProcessorCountSetsThreadDefaults) {
  struct Case {
    unsigned processors;
    int threads;
    int minSplitDepth;
  };
  for (Case c : {Case{0, 1, 4}, Case{1, 1, 4}, Case{4, 4, 4}, Case{7, 7, 4}, Case{8, 8, 7},
                 Case{32, 32, 7}, Case{33, 32, 7}, Case{64, 32, 7}}) {
    // Fills the registry again over the fixture's four-processor values. The rows sit on both
    // sides of each step: 0 processors still gives one thread, 33 stays at 32 threads, and the
    // split depth goes from 4 to 7 between seven and eight processors.
    initOptions(options, c.processors);
    EXPECT_EQ(options["Threads"].defaultValue(), std::to_string(c.threads)) << c.processors;
    EXPECT_EQ(options["Threads"].asInt(), c.threads) << c.processors;
    EXPECT_EQ(options["Min Split Depth"].asInt(), c.minSplitDepth) << c.processors;
  }
}

TEST_F(OptionRegistryTest, NamesIgnoreCaseButCheckValuesDoNot) {
  EXPECT_TRUE(options.contains("hash"));
  EXPECT_TRUE(options.contains("CLEAR HASH"));
  EXPECT_FALSE(options.contains("Has"));
  EXPECT_FALSE(options.contains("Hash "));

  EXPECT_TRUE(setoption("name HASH value 16").known);
  EXPECT_EQ(options["Hash"].asInt(), 16);
  EXPECT_EQ(options["hash"].asText(), "16");

  setoption("name ponder value TRUE");
  EXPECT_EQ(options["Ponder"].asText(), "true");
  setoption("name Ponder value false");
  EXPECT_EQ(options["Ponder"].asInt(), 0);
  // With "false" stored just before, a "yes" wrongly taken as true would show.
  setoption("name Ponder value yes");
  EXPECT_EQ(options["Ponder"].asText(), "false");
  EXPECT_EQ(options.size(), 32u);  // lookups by any case found the existing entries
}

TEST_F(OptionRegistryTest, CaseInsensitiveOrderIsAlphabetical) {
  LessNoCase less;
  EXPECT_TRUE(less("apple", "Banana"));
  EXPECT_TRUE(less("Hash", "hashes"));  // a proper prefix is the smaller
  // Neither spelling is less than the other, which is how an ordered container recognises two keys
  // as the same one.
  EXPECT_FALSE(less("HASH", "hash"));
  EXPECT_FALSE(less("hash", "HASH"));
  EXPECT_TRUE(less("UCI_AnalyseMode", "UCI_Chess960"));
  // Where char is signed, 0xE9 is negative and would sort before "Z" unless it is compared as
  // unsigned.
  EXPECT_TRUE(less("Z", "\xE9"));  // bytes beyond ASCII compare without trouble
}

TEST_F(OptionRegistryTest, SpinBoundsAreCheckedBeforeTheActionRuns) {
  int& runs = countActions("Hash");
  struct Case {
    const char* value;
    const char* stored;
    int runs;
  };
  // Each row starts from the previous row's state.
  for (Case c : {Case{"3", "32", 0}, Case{"8193", "32", 0}, Case{"4", "4", 1},
                 Case{"8192", "8192", 2}, Case{"-5", "8192", 2}, Case{"abc", "8192", 2},
                 Case{"99999999999999999999", "8192", 2}, Case{"64MB", "64MB", 3},
                 Case{"+16", "+16", 4}}) {
    // A refused value leaves both the text and the count alone: "3" is below the minimum of 4, so
    // "32" stays with no run, while "4" is on the bound and gives the first run. The twenty-digit
    // number doesn't fit in 64 bits and must be refused, not wrapped into range.
    setoption(std::string("name Hash value ") + c.value);
    EXPECT_EQ(options["Hash"].asText(), c.stored) << c.value;
    EXPECT_EQ(runs, c.runs) << c.value;
  }
  EXPECT_EQ(options["Hash"].asInt(), 16);  // "+16" reads as its number
  setoption("name Hash value 64MB");
  EXPECT_EQ(options["Hash"].asInt(), 64);  // trailing letters are kept but read as the number
  // The request's known flag tells only that the name was found: 40 is refused, yet the flag is
  // true and the four threads from the set-up remain.
  EXPECT_EQ(setoption("name Threads value 40").known, true);
  EXPECT_EQ(options["Threads"].asInt(), 4);
}

TEST_F(OptionRegistryTest, EmptyValuesAreIgnoredExceptForButtons) {
  int& clearRuns = countActions("Clear Hash");
  // A missing "value" word and one with nothing after it both count as an empty value.
  setoption("name Search Log Filename");
  setoption("name Search Log Filename value");
  EXPECT_EQ(options["Search Log Filename"].asText(), "SearchLog.txt");

  setoption("name Clear Hash");
  EXPECT_EQ(clearRuns, 1);
  setoption("name Clear Hash value anything at all");
  EXPECT_EQ(clearRuns, 2);
  EXPECT_EQ(options["Clear Hash"].asText(), "");  // a button stores nothing
}

TEST_F(OptionRegistryTest, NameAndValueWordsAreRejoinedWithSingleBlanks) {
  SetOptionRequest request = setoption("name   Book    File   value   a    b  ");
  EXPECT_TRUE(request.known);
  EXPECT_EQ(request.name, "Book File");
  EXPECT_EQ(options["Book File"].asText(), "a b");

  setoption("name Book File value my value book.bin");  // only the first "value" separates
  EXPECT_EQ(options["Book File"].asText(), "my value book.bin");

  setoption("whatever Book File value other.bin");  // the first word is skipped unread
  EXPECT_EQ(options["Book File"].asText(), "other.bin");
}

TEST_F(OptionRegistryTest, UnknownNamesAreReportedAndNotAdded) {
  struct Case {
    const char* arguments;
    const char* name;
  };
  for (Case c : {Case{"name Foo Bar", "Foo Bar"}, Case{"name  Foo   Bar value 3", "Foo Bar"},
                 Case{"", ""}, Case{"name", ""}, Case{"name value 5", ""},
                 Case{"name Hash Size value 8", "Hash Size"}}) {
    // Without a "value" word all the remaining words form the name, and "name value 5" leaves it
    // empty. "Hash Size" must not match on its first word, Hash.
    SetOptionRequest request = setoption(c.arguments);
    EXPECT_FALSE(request.known) << c.arguments;
    EXPECT_EQ(request.name, c.name) << c.arguments;
  }
  EXPECT_EQ(options.size(), 32u);
}

TEST_F(OptionRegistryTest, ActionsSeeTheNewValue) {
  std::string seen;
  // The action writes to a local variable, so it must not run after the test body ends. Setting 3
  // over the initial 4 tells the new value from the old.
  options.setChangeAction("Threads", [&seen](const EngineOption& o) { seen = o.asText(); });
  setoption("name Threads value 3");
  EXPECT_EQ(seen, "3");
  EXPECT_FALSE(options.setChangeAction("No Such Option", [](const EngineOption&) {}));
  EXPECT_EQ(options.size(), 32u);
}

TEST_F(OptionRegistryTest, LookupOfAnUnknownNameFailsAndAddsNothing) {
  EXPECT_EQ(options.find("Made Up"), nullptr);
  // Unlike the subscript of std::map, this one throws for a missing key instead of inserting it.
  EXPECT_THROW(options["Made Up"], std::out_of_range);
  // The const reference selects the const overload, which has to fail the same way.
  const OptionRegistry& constant = options;
  EXPECT_THROW(constant["Made Up"], std::out_of_range);
  EXPECT_EQ(options.size(), 32u);
  EXPECT_EQ(options.inListingOrder().back().first, "UCI_AnalyseMode");
  ASSERT_NE(options.find("threads"), nullptr);
  // Comparing addresses shows that both lookups reach the same stored option, not a copy.
  EXPECT_EQ(options.find("threads"), &options["Threads"]);
}

TEST_F(OptionRegistryTest, AsIntOfEachType) {
  EXPECT_EQ(EngineOption::check(true).asInt(), 1);
  EXPECT_EQ(EngineOption::check(false).asInt(), 0);
  // For options other than spins the result is 1 when the text is "true", so the text "12" gives
  // 0.
  EXPECT_EQ(EngineOption::text("true").asInt(), 1);
  EXPECT_EQ(EngineOption::text("12").asInt(), 0);  // only spins read as numbers
  EXPECT_EQ(EngineOption::spin(-7, -10, 10).asInt(), -7);
  EXPECT_EQ(EngineOption::button().asInt(), 0);
}

}  // namespace
