#include "eval/weights.h"

#include <algorithm>

#include "uci/options.h"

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

Score weightFromOptions(const std::string& midgameOption, const std::string& endgameOption,
                        Score builtIn) {
  // The options are percentages; 100 turns into the neutral factor 256.
  int midgame = Options[midgameOption].asInt();
  int endgame = Options[endgameOption].asInt();
  return applyWeight(makeScore(midgame * 256 / 100, endgame * 256 / 100), builtIn);
}

void initEvaluation() {
  mobilityWeight =
      weightFromOptions("Mobility (Middle Game)", "Mobility (Endgame)", WeightDefaults::Mobility);
  passedWeight = weightFromOptions("Passed Pawns (Middle Game)", "Passed Pawns (Endgame)",
                                   WeightDefaults::PassedPawns);
  spaceWeight = weightFromOptions("Space", "Space", WeightDefaults::Space);
  ownKingWeight = weightFromOptions("Cowardice", "Cowardice", WeightDefaults::OwnKing);
  enemyKingWeight =
      weightFromOptions("Aggressiveness", "Aggressiveness", WeightDefaults::EnemyKing);

  // When analysing, neither side is "ours": weigh the danger to both kings alike.
  if (Options["UCI_AnalyseMode"].asInt()) {
    Score average = makeScore((midgameValue(ownKingWeight) + midgameValue(enemyKingWeight)) / 2,
                              (endgameValue(ownKingWeight) + endgameValue(enemyKingWeight)) / 2);
    ownKingWeight = enemyKingWeight = average;
  }

  buildKingDanger();
}
