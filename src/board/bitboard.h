// Bitboard sets and the precomputed attack tables, filled once by initBitboards() at start-up
// and read-only afterwards. Sliding attacks use magic-multiplication lookup.
#pragma once

#include <bit>

#include "board/types.h"

// Files, ranks and square colours are constant sets, usable at compile time.
inline constexpr Bitboard FileABits = 0x0101010101010101ULL;
inline constexpr Bitboard Rank1Bits = 0xFFULL;
inline constexpr Bitboard FileMask[8] = {FileABits,      FileABits << 1, FileABits << 2,
                                         FileABits << 3, FileABits << 4, FileABits << 5,
                                         FileABits << 6, FileABits << 7};
inline constexpr Bitboard RankMask[8] = {Rank1Bits,       Rank1Bits << 8,  Rank1Bits << 16,
                                         Rank1Bits << 24, Rank1Bits << 32, Rank1Bits << 40,
                                         Rank1Bits << 48, Rank1Bits << 56};
// The squares isDarkSquare names, a1 among them.
inline constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;

// Moves every square of a set one step (a square number difference: 8 is one rank up, 9 and
// 7 the diagonals up toward the h- and a-file). Squares that would leave the board over a side
// edge are dropped by masking that edge first; off the top or bottom they fall away by
// themselves.
template <int Step>
constexpr Bitboard shift(Bitboard b) {
  if constexpr (Step == 8) return b << 8;
  else if constexpr (Step == -8) return b >> 8;
  else if constexpr (Step == 9) return (b & ~FileMask[FileH]) << 9;
  else if constexpr (Step == 7) return (b & ~FileMask[FileA]) << 7;
  else if constexpr (Step == -9) return (b & ~FileMask[FileA]) >> 9;
  else if constexpr (Step == -7) return (b & ~FileMask[FileH]) >> 7;
  else static_assert(Step == 8, "not a one-rank step");
}

extern Bitboard SquareBit[SquareCount];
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

// Reference ray walk in four directions, which fills the attack tables at start-up. A ray stops after the
// first occupied square it reaches, which is included (it may be a capture).
Bitboard slidingAttacks(const int directions[4], Square s, Bitboard occupancy);

// The blockers that matter to a slider on the square: its empty-board rays without the board
// edges it does not stand on, since nothing hides behind an edge square. A magic entry's mask.
Bitboard relevantOccupancy(const int directions[4], Square s);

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

// Each of these compiles to one instruction where the target has it (POPCNT and TZCNT or BSF
// and BSR on x86-64, the i64 counts in WebAssembly). The bit scans take a non-empty set and
// use the compilers' builtins: std::countr_zero and std::countl_zero must answer 64 for an
// empty one, and without BMI on x86 GCC keeps that test in the generated code.
inline int popCount(Bitboard b) { return std::popcount(b); }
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
