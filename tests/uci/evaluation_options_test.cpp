#include <string>

#include <gtest/gtest.h>

#include "eval/weights.h"
#include "uci/engine.h"
#include "uci/evaluation_options.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

class EvaluationOptionsTest : public ::testing::Test {
 protected:
  // The registry with the actions the engine attaches to it.
  void SetUp() override {
    initOptions(Options, 4);
    attachOptionActions();
    initEvaluation();
  }
  void TearDown() override {
    initOptions(Options, processorCount());
    initEvaluation();
  }

  // The weights of the engine the options belong to.
  static const EvaluationWeights& engineWeights() { return Threads.context().weights; }

  static void set(const std::string& name, const std::string& value) {
    ASSERT_TRUE(Options[name].assign(value)) << name << " = " << value;
  }
};

// Each option reaches its own weight and half, at once through its change action; the
// arithmetic itself is the evaluation's and tested there.
TEST_F(EvaluationOptionsTest, EachOptionChangesItsOwnWeightAtOnce) {
  struct Case {
    const char* option;
    Score EvaluationWeights::*weight;
    Score expected;  // at 50 percent
  };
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
  EXPECT_FALSE(Options["Space"].assign("201"));
  EXPECT_EQ(engineWeights().space, makeScore(92, 0));
}

TEST_F(EvaluationOptionsTest, AnalyseModeOptionWeighsBothKingsAlike) {
  set("Cowardice", "150");
  set("Aggressiveness", "50");
  set("UCI_AnalyseMode", "true");
  EXPECT_EQ(engineWeights().ownKing, makeScore(249, 0));
  EXPECT_EQ(engineWeights().enemyKing, makeScore(249, 0));
  set("UCI_AnalyseMode", "false");
  EXPECT_EQ(engineWeights().ownKing, makeScore(370, 0));
}

}  // namespace
