/*
 * Checks how percentage settings become the evaluation's fixed-point weights, and how two of those
 * weights scale the king danger curve into one table per king. Each test edits the percentages,
 * rebuilds the weights from them and compares exact integers, so the rounding is pinned down too.
 */
#include <gtest/gtest.h>

#include "eval/weights.h"

namespace {

class EvaluationWeightsTest : public ::testing::Test {
 protected:
  WeightPercentages percentages;
  EvaluationWeights weights;
  // Rebuilds every weight from the current percentages; an edited percentage has no effect until
  // this runs. Percentages persist within a test, so later steps build on earlier edits.
  void apply() { weights = EvaluationWeights(percentages); }
};

void expectScore(Score s, int midgame, int endgame) {
  EXPECT_EQ(midgameValue(s), midgame);
  EXPECT_EQ(endgameValue(s), endgame);
}

TEST_F(EvaluationWeightsTest, DefaultPercentagesGiveTheBuiltInWeights) {
  expectScore(weights.mobility, 252, 344);
  expectScore(weights.passedPawns, 216, 266);
  expectScore(weights.space, 46, 0);
  expectScore(weights.ownKing, 247, 0);
  expectScore(weights.enemyKing, 259, 0);
}

TEST_F(EvaluationWeightsTest, PercentagesScaleEachHalfWithTruncation) {
  percentages.mobilityMidgame = 50;  // 128/256 of 252
  apply();
  expectScore(weights.mobility, 126, 344);
  percentages.mobilityMidgame = 0;
  apply();
  expectScore(weights.mobility, 0, 344);
  percentages.mobilityEndgame = 33;  // 33 * 256 / 100 = 84; 84 * 344 / 256 = 112.875
  apply();
  expectScore(weights.mobility, 0, 112);

  percentages.space = 200;
  percentages.passedMidgame = 1;    // 2 * 216 / 256 = 1.69
  percentages.passedEndgame = 199;  // 509 * 266 / 256 = 528.9
  apply();
  expectScore(weights.space, 92, 0);
  expectScore(weights.passedPawns, 1, 528);

  // Each half truncates twice: 33% becomes 84/256, and 84 * 100 / 256 = 32.8 gives 32.
  EXPECT_EQ(weightFromPercentages(200, 33, makeScore(100, 100)), makeScore(200, 32));
}

TEST_F(EvaluationWeightsTest, AnalyseModeWeighsBothKingsAlike) {
  percentages.cowardice = 150;      // 384 * 247 / 256 = 370.5
  percentages.aggressiveness = 50;  // 128 * 259 / 256 = 129.5
  apply();
  expectScore(weights.ownKing, 370, 0);
  expectScore(weights.enemyKing, 129, 0);
  EXPECT_NE(weights.kingDanger[0][50], weights.kingDanger[1][50]);

  percentages.analyseMode = true;
  apply();
  // The mean of the two truncated weights: (370 + 129) / 2 = 249.
  expectScore(weights.ownKing, 249, 0);
  expectScore(weights.enemyKing, 249, 0);
  for (int units = 0; units < KingDangerSize; ++units)
    ASSERT_EQ(weights.kingDanger[0][units], weights.kingDanger[1][units]) << units;

  // Leaving the mode brings 370 back, since the weights derive from the percentages and not from
  // their previous values.
  percentages.analyseMode = false;
  apply();
  expectScore(weights.ownKing, 370, 0);
}

TEST_F(EvaluationWeightsTest, DangerCurveRisesQuadraticallyThenLinearlyToItsCap) {
  const int start[] = {0, 0, 1, 3, 6, 10, 14, 19, 25, 32, 40};
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(dangerCurve(k), start[k]) << k;
  EXPECT_EQ(dangerCurve(38), 577);
  EXPECT_EQ(dangerCurve(39), 607);
  EXPECT_EQ(dangerCurve(40), 637);
  EXPECT_EQ(dangerCurve(61), 1267);
  EXPECT_EQ(dangerCurve(62), 1280);
  EXPECT_EQ(dangerCurve(99), 1280);
  // The slope is held at 30 from 38 on; the last step is only 13 because 1267 + 30 would pass the
  // cap of 1280.
  for (int k = 39; k < 62; ++k) EXPECT_EQ(dangerCurve(k + 1) - dangerCurve(k), k == 61 ? 13 : 30);
}

TEST_F(EvaluationWeightsTest, KingDangerTablesFollowTheCurveAndWeights) {
  // Row 1 scales by ownKing, 1280 * 247 / 256 = 1235, and row 0 by enemyKing, 1280 * 259 / 256 =
  // 1295.
  EXPECT_EQ(weights.kingDanger[1][99], makeScore(1235, 0));
  EXPECT_EQ(weights.kingDanger[0][99], makeScore(1295, 0));
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(weights.kingDanger[r][0], 0);
    EXPECT_EQ(weights.kingDanger[r][1], 0);
    for (int units = KingDangerUnits; units < KingDangerSize; ++units)
      EXPECT_EQ(weights.kingDanger[r][units], 0) << units;
  }
  EXPECT_EQ(weights.kingDanger[1][2], 0);  // 247 / 256 truncates away
  EXPECT_EQ(weights.kingDanger[0][2], makeScore(1, 0));

  percentages.cowardice = 0;
  apply();
  EXPECT_EQ(weights.kingDanger[1][99], 0);
  EXPECT_EQ(weights.kingDanger[0][99], makeScore(1295, 0));
}

}  // namespace
