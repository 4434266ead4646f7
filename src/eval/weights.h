// The user-tunable evaluation weights and the two king-danger tables built from them.
//
// Each weight is a Score whose halves are the built-in middle-game and end-game weights scaled
// by the user's percentages (100 = the built-in value). The evaluation multiplies its raw
// mobility, passed-pawn and space terms by these with applyWeight(). The tables hold their
// built-in values from program start; setEvaluationWeights() rebuilds them, always between
// searches, so the search reads them without locks. Reading the percentages from the options
// is the protocol's business (uci/evaluation_options.h).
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

extern Score mobilityWeight;
extern Score passedWeight;
extern Score spaceWeight;       // only the middle-game half is used
extern Score ownKingWeight;     // danger to the king of the side the search is for
extern Score enemyKingWeight;   // danger to the other king

// KingDanger[1][units] is the middle-game penalty for the king of the search's root colour,
// KingDanger[0][units] for the other king; both end-game halves are zero.
extern Score KingDanger[2][KingDangerSize];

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

// Sets the five weights from the percentages and rebuilds KingDanger.
void setEvaluationWeights(const WeightPercentages& percentages);

// A built-in weight with each half scaled by its percentage, truncating toward zero.
Score weightFromPercentages(int midgamePercent, int endgamePercent, Score builtIn);

// The raw danger curve: 0 at no attack units, quadratic at first, then at most 30 per unit,
// capped at 1280. Exposed so the tables can be checked against it.
int dangerCurve(int units);
