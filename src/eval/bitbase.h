// Exact knowledge of king and pawn against king: one bit per position, generated once and kept
// in the source, loaded at start-up and read-only afterwards. Positions are stored with the
// pawn's side as White and the pawn on files a..d; callers flip ranks and colours when the pawn
// is Black's and mirror files when it stands on e..h.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "eval/bitbase_words.h"

inline constexpr int KpkIndexCount = 2 * 64 * 64 * 4 * 6;  // side, black king, white king, pawn
static_assert(KpkIndexCount == 32 * KpkWordCount);
extern uint32_t KpkBitbase[KpkWordCount];

// Index of (white king, pawn, black king, side to move); the pawn on files a..d, ranks 2..7.
constexpr int kpkIndex(Square whiteKing, Square pawn, Square blackKing, Color us) {
  return int(us) + (int(blackKing) << 1) + (int(whiteKing) << 7) + (int(fileOf(pawn)) << 13) +
         ((int(rankOf(pawn)) - 1) << 15);
}

// Runs once at start: fills the bitbase from its stored words.
void buildKpkBitbase();

// True when White, the side with the pawn, wins.
inline bool probeKpk(Square whiteKing, Square pawn, Square blackKing, Color us) {
  int index = kpkIndex(whiteKing, pawn, blackKing, us);
  return (KpkBitbase[index >> 5] >> (index & 31)) & 1;
}

// The same question for a pawn of either colour on any file: true when `pawnSide` wins. The
// position is first put in the stored form (ranks and colours flipped when the pawn is Black's,
// files mirrored when it stands on e..h). A pawn on its first or last rank has no entry and is
// answered as not won.
bool probeKpkForSide(Color pawnSide, Square pawnSideKing, Square pawn, Square defendingKing,
                     Color sideToMove);
