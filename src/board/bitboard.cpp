#include "board/bitboard.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>

#include "board/random.h"

Bitboard SquareBit[SquareCount];
Bitboard NeighbourFiles[8];
Bitboard AheadRanks[2][8];
Bitboard FileAhead[2][SquareCount];
Bitboard PassedPawnSpan[2][SquareCount];
Bitboard PawnAttackSpan[2][SquareCount];
int Distance[SquareCount][SquareCount];
Bitboard DistanceRing[SquareCount][8];
Bitboard StepAttacks[PieceCodeCount][SquareCount];
Bitboard EmptyBoardAttacks[8][SquareCount];
Bitboard Between[SquareCount][SquareCount];
int PopCount8[256];

MagicEntry RookMagic[SquareCount];
MagicEntry BishopMagic[SquareCount];
Bitboard RookAttackTable[RookAttackTableSize];
Bitboard BishopAttackTable[BishopAttackTableSize];

namespace {

// One booster per rank of the square. Its two 6-bit fields are rotation amounts that shape the
// random candidates, so that useful multipliers turn up after few draws.
constexpr int MagicBoosters[8] = {1059, 3608, 605, 3234, 3326, 38, 2029, 3043};

// A rook has at most 12 relevant blockers, so a square never has more than 4096 occupancies.
constexpr int MaxOccupancies = 4096;

// The king-move distance, computed from coordinates so that it works before the table exists.
int kingDistance(int a, int b) {
  return std::max(fileDistance(Square(a), Square(b)), rankDistance(Square(a), Square(b)));
}

// Finds a multiplier for every square of one slider and fills its attack blocks back to back.
//
// Each square's candidates are drawn until one maps every blocker subset of the mask to a slot
// that either is free or already holds the same attack set: different occupancies may share a
// slot as long as they attack alike. The scratch arrays serve one square at a time; this runs
// only at start-up, on one thread.
void findMagics(const int directions[4], MagicEntry magics[], Bitboard* table,
                [[maybe_unused]] int tableSize) {
  static Bitboard occupancies[MaxOccupancies];
  static Bitboard references[MaxOccupancies];
  static Bitboard trialBlock[MaxOccupancies];
  static uint64_t stamps[MaxOccupancies];
  std::fill(std::begin(stamps), std::end(stamps), uint64_t(0));
  uint64_t attempt = 0;

  // Every slider starts from the same fixed sequence, which makes the search reproducible.
  RandomGenerator random;
  Bitboard* block = table;

  for (Square s = SqA1; s <= SqH8; ++s) {
    MagicEntry& entry = magics[s];

    // 1. Edge squares never hide anything behind them, so they are left out of the mask unless
    //    the slider stands on that edge itself (a rook on a1 still needs b1..g1).
    Bitboard edges = ((RankMask[Rank1] | RankMask[Rank8]) & ~RankMask[rankOf(s)]) |
                     ((FileMask[FileA] | FileMask[FileH]) & ~FileMask[fileOf(s)]);
    entry.mask = slidingAttacks(directions, s, 0) & ~edges;
    entry.shift = unsigned(64 - popCount(entry.mask));
    entry.attackBlock = block;

    // 2. Every subset of the mask (the carry-rippler walk, empty set first) with its attacks.
    int size = 0;
    Bitboard subset = 0;
    do {
      occupancies[size] = subset;
      references[size] = slidingAttacks(directions, s, subset);
      ++size;
      subset = (subset - entry.mask) & entry.mask;
    } while (subset);

    // 3. The next square's block starts right after this one.
    block += size;
    assert(block <= table + tableSize);

    // 4. Draw candidates until one places every subset without a clash.
    int booster = MagicBoosters[rankOf(s)];
    int firstRotation = booster & 63;
    int secondRotation = (booster >> 6) & 63;
    for (bool placed = false; !placed;) {
      // A multiplier that leaves few bits in the top byte cannot spread the subsets over the
      // block, so it is thrown away before the costly trial.
      do {
        uint64_t a = random.next();
        uint64_t b = random.next();
        uint64_t c = random.next();
        entry.magic = std::rotr(std::rotr(a, firstRotation) & b, secondRotation) & c;
      } while (PopCount8[(entry.magic * entry.mask) >> 56] < 6);

      // A failing candidate usually clashes after a few subsets, so rather than clearing the
      // block before every trial, a slot counts as empty unless this trial has stamped it.
      ++attempt;
      placed = true;
      for (int i = 0; i < size; ++i) {
        unsigned index = entry.index(occupancies[i]);
        if (stamps[index] == attempt && trialBlock[index] != references[i]) {
          placed = false;
          break;
        }
        stamps[index] = attempt;
        trialBlock[index] = references[i];
      }
    }

    // 5. Keep the winning layout; slots no occupancy reaches stay empty.
    for (int i = 0; i < size; ++i)
      entry.attackBlock[i] = stamps[i] == attempt ? trialBlock[i] : Bitboard(0);
  }
  assert(block == table + tableSize);
}

}  // namespace

Bitboard slidingAttacks(const int directions[4], Square s, Bitboard occupancy) {
  Bitboard attacks = 0;
  for (int i = 0; i < 4; ++i) {
    // Stepping off the board, or wrapping round to the other edge (a jump of more than one
    // king move), ends the ray.
    for (int previous = s, next = s + directions[i];
         isSquare(next) && kingDistance(previous, next) == 1;
         previous = next, next += directions[i]) {
      attacks |= Bitboard(1) << next;
      if (occupancy & (Bitboard(1) << next)) break;
    }
  }
  return attacks;
}

void initBitboards() {
  // 1. Byte population counts, used to screen magic candidates.
  for (int i = 0; i < 256; ++i) PopCount8[i] = std::popcount(unsigned(i));

  // 2. Single squares, the files beside each file and the ranks ahead of each rank.
  Bitboard ownAndNeighbourFiles[8];
  for (Square s = SqA1; s <= SqH8; ++s) SquareBit[s] = Bitboard(1) << s;
  for (int f = FileA; f <= FileH; ++f) {
    NeighbourFiles[f] = (f > FileA ? FileMask[f - 1] : 0) | (f < FileH ? FileMask[f + 1] : 0);
    ownAndNeighbourFiles[f] = FileMask[f] | NeighbourFiles[f];
  }
  for (int r = Rank1; r <= Rank8; ++r) {
    AheadRanks[White][r] = 0;
    AheadRanks[Black][r] = 0;
    for (int above = r + 1; above <= Rank8; ++above) AheadRanks[White][r] |= RankMask[above];
    for (int below = r - 1; below >= Rank1; --below) AheadRanks[Black][r] |= RankMask[below];
  }

  // 3. What lies in front of a pawn: its own file, the span a passed pawn must find free of
  //    enemy pawns, and the squares its advance could ever attack.
  for (Color c = White; c <= Black; ++c) {
    for (Square s = SqA1; s <= SqH8; ++s) {
      Bitboard ahead = AheadRanks[c][rankOf(s)];
      FileAhead[c][s] = ahead & FileMask[fileOf(s)];
      PassedPawnSpan[c][s] = ahead & ownAndNeighbourFiles[fileOf(s)];
      PawnAttackSpan[c][s] = ahead & NeighbourFiles[fileOf(s)];
    }
  }

  // 4. King-move distances.
  for (int a = SqA1; a <= SqH8; ++a)
    for (int b = SqA1; b <= SqH8; ++b) Distance[a][b] = kingDistance(a, b);

  // 5. Rings of squares at each distance; slot d - 1 holds distance d, the eighth stays empty.
  for (Square s = SqA1; s <= SqH8; ++s) {
    for (int slot = 0; slot < 8; ++slot) DistanceRing[s][slot] = 0;
    for (Square t = SqA1; t <= SqH8; ++t)
      if (int d = Distance[s][t]; d >= 1 && d <= 7) DistanceRing[s][d - 1] |= SquareBit[t];
  }

  // 6. Pawn, knight and king attacks. Black's steps are White's mirrored through the origin;
  //    a step that lands more than two king moves away has wrapped round an edge.
  static constexpr int PawnSteps[] = {7, 9};
  static constexpr int KnightSteps[] = {17, 15, 10, 6, -6, -10, -15, -17};
  static constexpr int KingSteps[] = {9, 7, -7, -9, 8, 1, -1, -8};
  struct StepList {
    PieceType type;
    const int* steps;
    int count;
  };
  static constexpr StepList StepLists[] = {
      {Pawn, PawnSteps, 2}, {Knight, KnightSteps, 8}, {King, KingSteps, 8}};
  for (auto& row : StepAttacks)
    for (Bitboard& attacks : row) attacks = 0;
  for (Color c = White; c <= Black; ++c) {
    for (const StepList& list : StepLists) {
      Piece piece = makePiece(c, list.type);
      for (Square s = SqA1; s <= SqH8; ++s) {
        for (int i = 0; i < list.count; ++i) {
          int target = c == White ? s + list.steps[i] : s - list.steps[i];
          if (isSquare(target) && Distance[s][target] <= 2) StepAttacks[piece][s] |= SquareBit[target];
        }
      }
    }
  }

  // 7. Sliders: rooks first, then bishops, each from a fresh generator.
  findMagics(RookDirections, RookMagic, RookAttackTable, RookAttackTableSize);
  findMagics(BishopDirections, BishopMagic, BishopAttackTable, BishopAttackTableSize);

  // 8. Empty-board slider attacks: the empty occupancy always lands in slot 0 of a block.
  for (auto& row : EmptyBoardAttacks)
    for (Bitboard& attacks : row) attacks = 0;
  for (Square s = SqA1; s <= SqH8; ++s) {
    EmptyBoardAttacks[Bishop][s] = BishopMagic[s].attackBlock[0];
    EmptyBoardAttacks[Rook][s] = RookMagic[s].attackBlock[0];
    EmptyBoardAttacks[Queen][s] = EmptyBoardAttacks[Bishop][s] | EmptyBoardAttacks[Rook][s];
  }

  // 9. Squares strictly between two squares on a common line: walk from one towards the other
  //    by the unit step of that line.
  for (Square s1 = SqA1; s1 <= SqH8; ++s1) {
    for (Square s2 = SqA1; s2 <= SqH8; ++s2) {
      Between[s1][s2] = 0;
      if (!(EmptyBoardAttacks[Queen][s1] & SquareBit[s2])) continue;
      int step = (s2 - s1) / Distance[s1][s2];
      for (Square s = s1 + step; s != s2; s += step) Between[s1][s2] |= SquareBit[s];
    }
  }
}
