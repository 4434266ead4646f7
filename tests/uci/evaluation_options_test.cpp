/*
 * Drives a whole UciSession in memory, assigning options by name and then looking at what the
 * engine really uses. Changes go through the session's own registry, and their effect is read at
 * once from the pool's resources: the evaluation weights or the network in use. The network tests
 * also read the text the engine wrote, with an offset that marks how much of it was already seen.
 */
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval/network.h"
#include "eval/weights.h"
#include "uci/evaluation_options.h"
#include "uci/options.h"
#include "uci/settings.h"
#include "uci/uci.h"

namespace {

class EvaluationOptionsTest : public ::testing::Test {
 protected:
  // An engine's registry, with the actions the engine attaches to it, and the weights they
  // make, the engine's own.
  const EvaluationWeights& engineWeights() { return engine.pool().resources().weights(); }

  // ASSERT_TRUE in a helper returns from the helper alone, so after a rejected value the test is
  // marked failed but still runs on.
  void set(const std::string& name, const std::string& value) {
    ASSERT_TRUE(engine.options()[name].assign(value)) << name << " = " << value;
  }

  std::istringstream input;
  std::ostringstream output, errors;
  // Members are built in declaration order, so the streams this constructor takes must stay
  // declared above it.
  UciSession engine{input, output, errors, [] {
                      SessionSettings settings;
                      settings.processors = 1;
                      return settings;
                    }()};
};

// Each option reaches its own weight and half, at once through its change action; the
// arithmetic itself is the evaluation's and tested there.
TEST_F(EvaluationOptionsTest, EachOptionChangesItsOwnWeightAtOnce) {
  struct Case {
    const char* option;
    Score EvaluationWeights::*weight;
    Score expected;  // at 50 percent
  };
  // The half an option does not touch keeps its full value: Mobility is (252, 344) at 100 percent,
  // so its rows expect (126, 344) and (252, 172). The loop must therefore put each option back to
  // 100 before the next row.
  const Case cases[] = {
      {"Mobility (Middle Game)", &EvaluationWeights::mobility, makeScore(126, 344)},
      {"Mobility (Endgame)", &EvaluationWeights::mobility, makeScore(252, 172)},
      {"Passed Pawns (Middle Game)", &EvaluationWeights::passedPawns, makeScore(108, 266)},
      {"Passed Pawns (Endgame)", &EvaluationWeights::passedPawns, makeScore(216, 133)},
      {"Space", &EvaluationWeights::space, makeScore(23, 0)},
      {"Cowardice", &EvaluationWeights::ownKing, makeScore(123, 0)},
      {"Aggressiveness", &EvaluationWeights::enemyKing, makeScore(129, 0)},
  };
  for (const Case& c : cases) {
    set(c.option, "50");
    EXPECT_EQ(engineWeights().*c.weight, c.expected) << c.option;
    set(c.option, "100");
  }

  // A rejected value leaves the weights as they were.
  set("Space", "200");
  EXPECT_FALSE(engine.options()["Space"].assign("201"));
  // 23 at 50 percent means 46 at 100 and 92 at 200, the last accepted value.
  EXPECT_EQ(engineWeights().space, makeScore(92, 0));
}

TEST_F(EvaluationOptionsTest, AnalyseModeOptionWeighsBothKingsAlike) {
  set("Cowardice", "150");
  set("Aggressiveness", "50");
  set("UCI_AnalyseMode", "true");
  // On their own the two would be 370 at 150 percent and 129 at 50; both become the mean, 499 / 2
  // = 249 with the fraction dropped.
  EXPECT_EQ(engineWeights().ownKing, makeScore(249, 0));
  EXPECT_EQ(engineWeights().enemyKing, makeScore(249, 0));
  set("UCI_AnalyseMode", "false");
  // The separate percentages outlast the shared value, so leaving the mode brings 370 back.
  EXPECT_EQ(engineWeights().ownKing, makeScore(370, 0));
}

}  // namespace

// ---- The network's options --------------------------------------------------------------------

class NetworkOptionsTest : public EvaluationOptionsTest {
 protected:
  // The identification line is not what these tests look at.
  void SetUp() override { newLines(); }

  const Network* networkInUse() { return &engine.pool().resources().network(); }

  // The lines the engine wrote since the last call.
  std::vector<std::string> newLines() {
    std::vector<std::string> lines;
    std::istringstream text(output.str().substr(consumed));
    // The stream is never cleared; moving the offset to its end keeps the next call from returning
    // these lines again.
    consumed = output.str().size();
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  std::size_t consumed = 0;
};

TEST_F(NetworkOptionsTest, FilesThatCannotBeUsedAreRefusedInOneLineAndTheNetworkStays) {
  const std::string folder = ::testing::TempDir();
  const std::string empty = folder + "quenmoor_empty.qnet";
  const std::string text = folder + "quenmoor_text.qnet";
  // Opening the stream creates the file with no bytes, and the temporary closes it at the end of
  // the statement, before the engine opens it.
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(text, std::ios::binary) << "not a network at all, but long enough to have a header";
  const Network* builtIn = networkInUse();
  ASSERT_EQ(builtIn, builtInNetwork().network.get());

  for (const std::string& file : {folder + "no_such_network.qnet", empty, text}) {
    SCOPED_TRACE(file);
    set("Network File", file);
    const std::vector<std::string> lines = newLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("info string Network File " + file + " refused: ", 0), 0u)
        << lines[0];
    EXPECT_EQ(networkInUse(), builtIn);
    EXPECT_EQ(engine.options()["Network File"].asText(), "<empty>");
  }
  std::remove(empty.c_str());
  std::remove(text.c_str());
}

TEST_F(NetworkOptionsTest, AFileThatLoadsIsUsedUntilTheBuiltInNetworkIsNamedAgain) {
  set("Network File", QUENMOOR_DEFAULT_NETWORK);
  EXPECT_TRUE(newLines().empty());
  const Network* loaded = networkInUse();
  // Addresses are compared, not contents, so a loaded copy of the very same network would still
  // count as different.
  EXPECT_NE(loaded, builtInNetwork().network.get());

  // A refused file after it keeps the loaded one, and says so.
  set("Network File", "/no/such/network.qnet");
  const std::vector<std::string> lines = newLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(std::string("keeping ") + QUENMOOR_DEFAULT_NETWORK), std::string::npos)
      << lines[0];
  EXPECT_EQ(networkInUse(), loaded);

  set("Network File", "<empty>");
  EXPECT_EQ(networkInUse(), builtInNetwork().network.get());
}

TEST_F(NetworkOptionsTest, EvaluationChoosesTheSearchesEvaluationAndTheEvalCommandsReport) {
  EXPECT_EQ(searchSettings(engine.options()).evaluation, EvaluationKind::Classic);
  engine.execute("eval");
  std::vector<std::string> classic = newLines();
  EXPECT_NE(output.str().find("Eval term"), std::string::npos);

  set("Evaluation", "Network");
  EXPECT_EQ(searchSettings(engine.options()).evaluation, EvaluationKind::Network);
  engine.execute("eval");
  // The newLines call above moved the offset past the classic report, so this text holds the
  // second report alone.
  const std::string text = output.str().substr(consumed);
  EXPECT_NE(text.find("Network output: "), std::string::npos) << text;
  EXPECT_NE(text.find("Total evaluation: "), std::string::npos) << text;
  EXPECT_FALSE(engine.options()["Evaluation"].assign("Neural"));
}
