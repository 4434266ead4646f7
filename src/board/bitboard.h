// Bitboard sets and the precomputed attack tables, filled once by initBitboards() at start-up
// and read-only afterwards. Sliding attacks use magic-multiplication lookup.
#pragma once

#include "board/types.h"

extern Bitboard SquareBit[SquareCount];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern Bitboard NeighbourFiles[8];
extern Bitboard AheadRanks[2][8];
extern Bitboard FileAhead[2][SquareCount];
extern Bitboard PassedPawnSpan[2][SquareCount];
extern Bitboard PawnAttackSpan[2][SquareCount];
extern int Distance[SquareCount][SquareCount];
extern Bitboard DistanceRing[SquareCount][8];
extern Bitboard StepAttacks[PieceCodeCount][SquareCount];
extern Bitboard EmptyBoardAttacks[8][SquareCount];
extern Bitboard Between[SquareCount][SquareCount];
extern int PopCount8[256];

struct MagicEntry {
  Bitboard mask;
  uint64_t magic;
  unsigned shift;
  Bitboard* attackBlock;

  unsigned index(Bitboard occupancy) const {
    return unsigned(((occupancy & mask) * magic) >> shift);
  }
};

inline constexpr int RookAttackTableSize = 102400;
inline constexpr int BishopAttackTableSize = 5248;

extern MagicEntry RookMagic[SquareCount];
extern MagicEntry BishopMagic[SquareCount];
extern Bitboard RookAttackTable[RookAttackTableSize];
extern Bitboard BishopAttackTable[BishopAttackTableSize];

// Fills every table above; runs once before anything else here is used.
void initBitboards();

// Square steps of the four rays of each slider, in the order the magic search walks them.
inline constexpr int RookDirections[4] = {8, 1, -8, -1};
inline constexpr int BishopDirections[4] = {9, -7, -9, 7};

// Reference ray walk in four directions, used at start-up and by tests. A ray stops after the
// first occupied square it reaches, which is included (it may be a capture).
Bitboard slidingAttacks(const int directions[4], Square s, Bitboard occupancy);

inline Bitboard rookAttacks(Square s, Bitboard occupancy) {
  const MagicEntry& m = RookMagic[s];
  return m.attackBlock[m.index(occupancy)];
}

inline Bitboard bishopAttacks(Square s, Bitboard occupancy) {
  const MagicEntry& m = BishopMagic[s];
  return m.attackBlock[m.index(occupancy)];
}

inline Bitboard queenAttacks(Square s, Bitboard occupancy) {
  return rookAttacks(s, occupancy) | bishopAttacks(s, occupancy);
}

// Attacks of a piece code: sliders use the occupancy, everything else its step table.
inline Bitboard pieceAttacks(Piece p, Square s, Bitboard occupancy) {
  switch (typeOf(p)) {
    case Bishop: return bishopAttacks(s, occupancy);
    case Rook: return rookAttacks(s, occupancy);
    case Queen: return queenAttacks(s, occupancy);
    default: return StepAttacks[p][s];
  }
}

inline int popCount(Bitboard b) { return __builtin_popcountll(b); }
inline Square lowestSquare(Bitboard b) { return Square(__builtin_ctzll(b)); }
inline Square highestSquare(Bitboard b) { return Square(63 ^ __builtin_clzll(b)); }
inline Square popLowest(Bitboard& b) {
  Square s = lowestSquare(b);
  b &= b - 1;
  return s;
}
constexpr bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

inline int fileDistance(Square a, Square b) {
  int d = fileOf(a) - fileOf(b);
  return d < 0 ? -d : d;
}
inline int rankDistance(Square a, Square b) {
  int d = rankOf(a) - rankOf(b);
  return d < 0 ? -d : d;
}
// King moves from one square to the other.
inline int squareDistance(Square a, Square b) { return Distance[a][b]; }
