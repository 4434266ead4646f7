#include "search/tables.h"

#include <cmath>

int8_t ReductionTable[2][ReductionPlies][ReductionMoves];
Value FutilityMarginTable[FutilityMarginDepths][FutilityMarginMoves];
int FutilityMoveCountTable[FutilityMoveCountDepths];

void initSearchTables() {
  // 1. Reductions grow with the product of the logarithms of depth and move number, so the
  //    first move is never reduced (ln 1 = 0) and late moves at deep nodes lose the most. PV
  //    nodes reduce by less. An amount below one ply is dropped rather than rounded to half
  //    a ply, so every entry is 0 or a full ply or more. Row and column 0 stay 0.
  for (int isPv = 0; isPv < 2; ++isPv)
    for (int plies = 0; plies < ReductionPlies; ++plies)
      for (int moveNumber = 0; moveNumber < ReductionMoves; ++moveNumber) {
        double r = 0.0;
        if (plies > 0 && moveNumber > 0) {
          const double x = std::log(double(plies)) * std::log(double(moveNumber));
          r = isPv ? x / 3.0 : 0.33 + x / 2.25;
        }
        ReductionTable[isPv][plies][moveNumber] = int8_t(r >= 1.0 ? int(std::floor(2.0 * r)) : 0);
      }

  // 2. Futility margins rise with the logarithm of the depth and fall by 8 per move already
  //    searched, so late moves are pruned more readily. The 0.001 keeps exact powers of two
  //    from falling just below their integer. Row 0 is never read (depth 0 uses row 1).
  for (int depth = 1; depth < FutilityMarginDepths; ++depth) {
    const int k = int(std::log2(double(depth * depth) / 2.0) + 1.001);
    for (int moveNumber = 0; moveNumber < FutilityMarginMoves; ++moveNumber)
      FutilityMarginTable[depth][moveNumber] = 112 * k - 8 * moveNumber + 45;
  }

  // 3. Move counts grow with the square of the depth.
  for (int depth = 0; depth < FutilityMoveCountDepths; ++depth)
    FutilityMoveCountTable[depth] = 3 + depth * depth / 4;
}
