/*
 * Scales the built-in weights by the user's percentages, then combines the two king weights with a
 * capped danger curve to fill the king-danger tables. The king weights must be final before the
 * tables are filled.
 */
#include "eval/weights.h"

#include <algorithm>

namespace {

constexpr int DangerCap = 1280;
constexpr int DangerStepLimit = 30;
constexpr double DangerQuadraticFactor = 0.4;

}  // namespace

int dangerCurve(int units) {
  int danger = 0;
  // The quadratic rules up to 38 units (577); beyond that it would grow by more than 30 per unit,
  // so the step limit takes over until the cap is reached at 62.
  for (int k = 1; k <= units; ++k)
    danger = std::min({DangerCap, danger + DangerStepLimit,
                       int(DangerQuadraticFactor * k * k)});
  return danger;
}

Score weightFromPercentages(int midgamePercent, int endgamePercent, Score builtIn) {
  // 100 percent turns into the neutral factor 256.
  return applyWeight(makeScore(midgamePercent * 256 / 100, endgamePercent * 256 / 100), builtIn);
}

EvaluationWeights::EvaluationWeights(const WeightPercentages& p)
    : mobility(weightFromPercentages(p.mobilityMidgame, p.mobilityEndgame,
                                     WeightDefaults::Mobility)),
      passedPawns(weightFromPercentages(p.passedMidgame, p.passedEndgame,
                                        WeightDefaults::PassedPawns)),
      space(weightFromPercentages(p.space, p.space, WeightDefaults::Space)),
      ownKing(weightFromPercentages(p.cowardice, p.cowardice, WeightDefaults::OwnKing)),
      enemyKing(weightFromPercentages(p.aggressiveness, p.aggressiveness,
                                      WeightDefaults::EnemyKing)) {
  // When analysing, neither side is "ours": weigh the danger to both kings alike.
  if (p.analyseMode) {
    const Score average = makeScore((midgameValue(ownKing) + midgameValue(enemyKing)) / 2,
                                    (endgameValue(ownKing) + endgameValue(enemyKing)) / 2);
    // Must precede the loop below, which reads both weights; the defaults 247 and 259 both become
    // 253.
    ownKing = enemyKing = average;
  }

  for (int units = 0; units < KingDangerSize; ++units) {
    const int danger = units < KingDangerUnits ? dangerCurve(units) : 0;
    // Multiplying before dividing keeps precision: weight 247 at danger 1280 gives 1235.
    kingDanger[1][units] = makeScore(midgameValue(ownKing) * danger / 256, 0);
    kingDanger[0][units] = makeScore(midgameValue(enemyKing) * danger / 256, 0);
  }
}

const EvaluationWeights& builtInWeights() {
  // Built once, on the first call; C++ makes that initialisation thread-safe.
  static const EvaluationWeights weights;
  return weights;
}
