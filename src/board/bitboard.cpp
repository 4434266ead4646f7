#include "board/bitboard.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>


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

// The multipliers the magic search finds with the fixed generator and boosters, square a1
// first (the search itself, run only to check or remake them, is in tests/support). Start-up
// takes them from here instead of searching.
constexpr uint64_t RookMagicNumbers[SquareCount] = {
    0x008000400020801aULL, 0x0840004020001003ULL, 0x8880200010018108ULL,
    0x0480040800801001ULL, 0x0900080002050010ULL, 0x0200100804010200ULL,
    0x0200010084080200ULL, 0x0200024100821224ULL, 0x08a0802080004000ULL,
    0x0006401004402000ULL, 0x0800802000100080ULL, 0x4004800803100081ULL,
    0x0106000810200600ULL, 0x2981000802040100ULL, 0x0004000804018210ULL,
    0x0201000192026300ULL, 0x1038218000804000ULL, 0x1010004000200040ULL,
    0x0108420012002881ULL, 0x2098008008100080ULL, 0x4088010004090010ULL,
    0x2000808002000400ULL, 0x028a0c0008021025ULL, 0x0000220000810064ULL,
    0x0040400480208000ULL, 0x8040200040100042ULL, 0x2000100080802000ULL,
    0x3090004040080401ULL, 0x0100080080800400ULL, 0x8230020080800400ULL,
    0x0002000200080104ULL, 0x0c00010200004084ULL, 0x0000400082800020ULL,
    0x0400200080804007ULL, 0x8400801000802001ULL, 0x0018100080800800ULL,
    0x0810310005004800ULL, 0x8000020080800400ULL, 0x2000302134000208ULL,
    0x0000298402000645ULL, 0x0000800140018022ULL, 0x00184020100c4000ULL,
    0x6210002804002000ULL, 0x0001000c10010020ULL, 0x4201000800110004ULL,
    0x2002000810020004ULL, 0xa40c21480a040090ULL, 0x0000004081020004ULL,
    0x3302410080002300ULL, 0x9210002000401040ULL, 0x0092110041200300ULL,
    0x0100100109002300ULL, 0x000a800800240280ULL, 0x0100040080020080ULL,
    0x0000506201080400ULL, 0x1002209110440600ULL, 0x0140800300182241ULL,
    0x8280184280220102ULL, 0x0005118042000a22ULL, 0x008a000890204006ULL,
    0x000200304844204aULL, 0x108200080930041aULL, 0x0482000100840842ULL,
    0x0012192404430182ULL,
};
constexpr uint64_t BishopMagicNumbers[SquareCount] = {
    0x4404700420508600ULL, 0x9120018401104008ULL, 0x4004010401100084ULL,
    0x0051040080062000ULL, 0x1124042010010092ULL, 0x1100882108001000ULL,
    0x180a280248040000ULL, 0x0038440210900400ULL, 0x80074210e1010301ULL,
    0x0020101012004e42ULL, 0x8210100110411001ULL, 0x00008404108010a0ULL,
    0x2060071040002804ULL, 0x6400020202211011ULL, 0x000c0d0111202000ULL,
    0x8004050118020221ULL, 0x8005804088080910ULL, 0x6004a82001020200ULL,
    0x0101001004002041ULL, 0x8a1800a082004282ULL, 0x8806001012100098ULL,
    0x0022810040504000ULL, 0x4040800048480801ULL, 0x0a42041304824120ULL,
    0x0204106085200814ULL, 0x0890110682040111ULL, 0x4000500001040080ULL,
    0x0000808018020102ULL, 0x2401010010104008ULL, 0x1052008004100080ULL,
    0x0000950104090801ULL, 0x1200808000220864ULL, 0x8188421201082050ULL,
    0x0035011001a05c00ULL, 0x0051480201104400ULL, 0x4110040400180210ULL,
    0x0414140400001100ULL, 0x4e60008100688040ULL, 0x000121022ac40200ULL,
    0x00040042904a0094ULL, 0x2948010421001040ULL, 0x4060821011020200ULL,
    0x0001004030008202ULL, 0x0018020122080401ULL, 0x0042ca41a2000400ULL,
    0x01c0212040810100ULL, 0x1060480f41020041ULL, 0x020102020a040040ULL,
    0x1082008220100402ULL, 0x0102020202828102ULL, 0x4022108848080004ULL,
    0x0020400508480000ULL, 0x1010108590440010ULL, 0xd812040810a10140ULL,
    0x0191043000a20038ULL, 0x8010020200620000ULL, 0x0001008801084280ULL,
    0x0000060882015050ULL, 0x8120000100809001ULL, 0x0200100002104420ULL,
    0x10d100200821010aULL, 0x03002c0448100110ULL, 0x14004005045c0042ULL,
    0x4002901008831040ULL,
};

// The king-move distance, computed from coordinates so that it works before the table exists.
int kingDistance(int a, int b) {
  return std::max(fileDistance(Square(a), Square(b)), rankDistance(Square(a), Square(b)));
}

// Fills one slider's attack blocks back to back from its stored multipliers.
//
// The attacks of each blocker subset come from the empty-board rays: along a ray, the squares
// past the nearest blocker are exactly that blocker's own ray in the same direction, so one
// exclusive or cuts them off. The nearest blocker is the lowest set square on a ray that
// climbs, the highest on one that falls.
void fillAttackBlocks(const int directions[4], const uint64_t magicNumbers[], MagicEntry magics[],
                      Bitboard* table, [[maybe_unused]] int tableSize) {
  Bitboard rays[4][SquareCount];
  for (int i = 0; i < 4; ++i) {
    // The reference walk along one direction four times over is that direction's ray.
    const int oneDirection[4] = {directions[i], directions[i], directions[i], directions[i]};
    for (Square s = SqA1; s <= SqH8; ++s) rays[i][s] = slidingAttacks(oneDirection, s, 0);
  }

  Bitboard* block = table;
  for (Square s = SqA1; s <= SqH8; ++s) {
    MagicEntry& entry = magics[s];
    entry.mask = relevantOccupancy(directions, s);
    entry.shift = unsigned(64 - popCount(entry.mask));
    entry.magic = magicNumbers[s];
    entry.attackBlock = block;

    // Every subset of the mask, by the carry-rippler walk. Slots no subset reaches keep the
    // empty set the table starts with.
    Bitboard subset = 0;
    do {
      Bitboard attacks = 0;
      for (int i = 0; i < 4; ++i) {
        Bitboard ray = rays[i][s];
        if (Bitboard blockers = ray & subset) {
          const Square nearest =
              directions[i] > 0 ? lowestSquare(blockers) : highestSquare(blockers);
          ray ^= rays[i][nearest];
        }
        attacks |= ray;
      }
      entry.attackBlock[entry.index(subset)] = attacks;
      subset = (subset - entry.mask) & entry.mask;
    } while (subset);

    block += Bitboard(1) << popCount(entry.mask);
    assert(block <= table + tableSize);
  }
  assert(block == table + tableSize);
}

}  // namespace

Bitboard relevantOccupancy(const int directions[4], Square s) {
  // Edge squares never hide anything behind them, so they are left out unless the slider
  // stands on that edge itself (a rook on a1 still needs b1..g1).
  const Bitboard edges = ((RankMask[Rank1] | RankMask[Rank8]) & ~RankMask[rankOf(s)]) |
                         ((FileMask[FileA] | FileMask[FileH]) & ~FileMask[fileOf(s)]);
  return slidingAttacks(directions, s, 0) & ~edges;
}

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

  // 7. Sliders, rooks first, from their stored multipliers.
  fillAttackBlocks(RookDirections, RookMagicNumbers, RookMagic, RookAttackTable,
                   RookAttackTableSize);
  fillAttackBlocks(BishopDirections, BishopMagicNumbers, BishopMagic, BishopAttackTable,
                   BishopAttackTableSize);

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
