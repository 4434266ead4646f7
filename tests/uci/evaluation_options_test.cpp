#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "eval/weights.h"
#include "uci/evaluation_options.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

class EvaluationOptionsTest : public ::testing::Test {
 protected:
  // An engine's registry, with the actions the engine attaches to it, and the weights they
  // make, the engine's own.
  const EvaluationWeights& engineWeights() { return engine.pool().context().resources.weights; }

  void set(const std::string& name, const std::string& value) {
    ASSERT_TRUE(engine.options()[name].assign(value)) << name << " = " << value;
  }

  std::istringstream input;
  std::ostringstream output, errors;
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
