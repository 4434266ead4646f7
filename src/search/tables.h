// Pruning and reduction amounts of the alpha-beta search, computed once by initSearchTables()
// at start-up and read-only afterwards, so that no logarithm is evaluated during search. All
// depths are in half-plies.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/types.h"

inline constexpr int ReductionPlies = 64;
inline constexpr int ReductionMoves = 64;
inline constexpr int FutilityMarginDepths = 16;
inline constexpr int FutilityMarginMoves = 64;
inline constexpr int FutilityMoveCountDepths = 32;

// Late-move reduction by [PV node][depth in plies][move number], in half-plies.
extern int8_t ReductionTable[2][ReductionPlies][ReductionMoves];
// Futility margin by [depth in half-plies][move number].
extern Value FutilityMarginTable[FutilityMarginDepths][FutilityMarginMoves];
// Moves searched at a null-window node before the remaining quiet ones are pruned, by depth.
extern int FutilityMoveCountTable[FutilityMoveCountDepths];

// From this depth on the futility margin never allows pruning.
inline constexpr Depth FutilityMarginCutoffDepth = 14;
inline constexpr Value NeverPruneMargin = 2 * InfiniteValue;
// Move count used above the table's last depth.
inline constexpr int DeepFutilityMoveCount = 192;

inline constexpr Value RazorMarginBase = 512;
inline constexpr Value RazorMarginPerDepth = 16;

void initSearchTables();

// The indices are clamped at both ends, so any depth and move number is safe to pass.
inline Depth reduction(bool isPv, Depth depth, int moveNumber) {
  return ReductionTable[isPv][std::clamp(depth / 2, 0, ReductionPlies - 1)]
                       [std::clamp(moveNumber, 0, ReductionMoves - 1)];
}

inline Value futilityMargin(Depth depth, int moveNumber) {
  if (depth >= FutilityMarginCutoffDepth) return NeverPruneMargin;
  return FutilityMarginTable[std::max(depth, 1)]
                            [std::clamp(moveNumber, 0, FutilityMarginMoves - 1)];
}

inline int futilityMoveCount(Depth depth) {
  if (depth >= FutilityMoveCountDepths) return DeepFutilityMoveCount;
  return FutilityMoveCountTable[std::max(depth, 0)];
}

inline Value razorMargin(Depth depth) { return RazorMarginBase + RazorMarginPerDepth * depth; }
