// The user-tunable evaluation weights and the two king-danger tables built from them.
//
// Each weight is a Score whose halves are the built-in middle-game and end-game weights scaled
// by the user's percentages (100 = the built-in value). The evaluation multiplies its raw
// mobility, passed-pawn and space terms by these with applyWeight(). Every engine holds its
// own, handed to the evaluation with its caches. Reading the percentages from the options is
// the protocol's business (uci/evaluation_options.h).
#pragma once

#include "board/types.h"

// The built-in weights, which an option value of 100 reproduces exactly.
namespace WeightDefaults {
inline constexpr Score Mobility = makeScore(252, 344);
inline constexpr Score PassedPawns = makeScore(216, 266);
inline constexpr Score Space = makeScore(46, 0);
inline constexpr Score OwnKing = makeScore(247, 0);
inline constexpr Score EnemyKing = makeScore(259, 0);
}  // namespace WeightDefaults

// Attack units are capped well below this; entries from KingDangerUnits on stay zero.
inline constexpr int KingDangerSize = 128;
inline constexpr int KingDangerUnits = 100;

// The user's percentages of the built-in weights; the defaults reproduce them.
struct WeightPercentages {
  int mobilityMidgame = 100;
  int mobilityEndgame = 100;
  int passedMidgame = 100;
  int passedEndgame = 100;
  int space = 100;
  int cowardice = 100;       // the own king's danger
  int aggressiveness = 100;  // the other king's danger
  bool analyseMode = false;  // neither side is ours: weigh both kings' danger alike
};

// One engine's weights: the five scaled weights and the king-danger table built from them.
// An engine rebuilds its own between searches, so its threads read them without locks.
struct EvaluationWeights {
  // The built-in weights.
  EvaluationWeights() : EvaluationWeights(WeightPercentages()) {}
  explicit EvaluationWeights(const WeightPercentages& percentages);

  Score mobility;
  Score passedPawns;
  Score space;      // only the middle-game half is used
  Score ownKing;    // danger to the king of the side the search is for
  Score enemyKing;  // danger to the other king
  // kingDanger[1][units] is the middle-game penalty for the king of the search's root colour,
  // kingDanger[0][units] for the other king; both end-game halves are zero.
  Score kingDanger[2][KingDangerSize];
};

// The built-in weights, for an evaluation that serves no engine.
const EvaluationWeights& builtInWeights();

// A built-in weight with each half scaled by its percentage, truncating toward zero.
Score weightFromPercentages(int midgamePercent, int endgamePercent, Score builtIn);

// The raw danger curve: 0 at no attack units, quadratic at first, then at most 30 per unit,
// capped at 1280. Exposed so the tables can be checked against it.
int dangerCurve(int units);
