/*
 * Copies the stored win bits into the table that probes read, and turns either side's pawn into
 * the stored form; until the copy runs, the zeroed table answers every probe with false.
 */
#include "eval/bitbase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "board/bitboard.h"

uint32_t KpkBitbase[KpkWordCount];

void buildKpkBitbase() {
  std::copy(std::begin(StoredKpkBitbase), std::end(StoredKpkBitbase), KpkBitbase);
}

bool probeKpkForSide(Color pawnSide, Square pawnSideKing, Square pawn, Square defendingKing,
                     Color sideToMove) {
  if (pawnSide == Black) {
    pawnSideKing = flipSquare(pawnSideKing);
    pawn = flipSquare(pawn);
    defendingKing = flipSquare(defendingKing);
    sideToMove = ~sideToMove;
  }
  if (fileOf(pawn) >= FileE) {
    pawnSideKing = mirrorFile(pawnSideKing);
    pawn = mirrorFile(pawn);
    defendingKing = mirrorFile(defendingKing);
  }
  // Rank 8 would give an index of at least 6 << 15 = 196608, already KpkIndexCount, and rank 1 a
  // negative rank term.
  if (rankOf(pawn) == Rank1 || rankOf(pawn) == Rank8) return false;
  return probeKpk(pawnSideKing, pawn, defendingKing, sideToMove);
}
