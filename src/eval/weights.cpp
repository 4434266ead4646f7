#include "eval/weights.h"

#include <algorithm>

Score mobilityWeight = WeightDefaults::Mobility;
Score passedWeight = WeightDefaults::PassedPawns;
Score spaceWeight = WeightDefaults::Space;
Score ownKingWeight = WeightDefaults::OwnKing;
Score enemyKingWeight = WeightDefaults::EnemyKing;
Score KingDanger[2][KingDangerSize];

namespace {

constexpr int DangerCap = 1280;
constexpr int DangerStepLimit = 30;
constexpr double DangerQuadraticFactor = 0.4;

void buildKingDanger() {
  for (int units = 0; units < KingDangerSize; ++units) {
    int danger = units < KingDangerUnits ? dangerCurve(units) : 0;
    KingDanger[1][units] = makeScore(midgameValue(ownKingWeight) * danger / 256, 0);
    KingDanger[0][units] = makeScore(midgameValue(enemyKingWeight) * danger / 256, 0);
  }
}

// The tables hold the built-in weights before the options are first read, so code that
// evaluates without going through start-up sees the engine's standard weights.
[[maybe_unused]] const bool DefaultDangerBuilt = (buildKingDanger(), true);

}  // namespace

int dangerCurve(int units) {
  int danger = 0;
  for (int k = 1; k <= units; ++k)
    danger = std::min({DangerCap, danger + DangerStepLimit,
                       int(DangerQuadraticFactor * k * k)});
  return danger;
}

Score weightFromPercentages(int midgamePercent, int endgamePercent, Score builtIn) {
  // 100 percent turns into the neutral factor 256.
  return applyWeight(makeScore(midgamePercent * 256 / 100, endgamePercent * 256 / 100), builtIn);
}

void setEvaluationWeights(const WeightPercentages& p) {
  mobilityWeight =
      weightFromPercentages(p.mobilityMidgame, p.mobilityEndgame, WeightDefaults::Mobility);
  passedWeight =
      weightFromPercentages(p.passedMidgame, p.passedEndgame, WeightDefaults::PassedPawns);
  spaceWeight = weightFromPercentages(p.space, p.space, WeightDefaults::Space);
  ownKingWeight = weightFromPercentages(p.cowardice, p.cowardice, WeightDefaults::OwnKing);
  enemyKingWeight =
      weightFromPercentages(p.aggressiveness, p.aggressiveness, WeightDefaults::EnemyKing);

  // When analysing, neither side is "ours": weigh the danger to both kings alike.
  if (p.analyseMode) {
    Score average = makeScore((midgameValue(ownKingWeight) + midgameValue(enemyKingWeight)) / 2,
                              (endgameValue(ownKingWeight) + endgameValue(enemyKingWeight)) / 2);
    ownKingWeight = enemyKingWeight = average;
  }

  buildKingDanger();
}
