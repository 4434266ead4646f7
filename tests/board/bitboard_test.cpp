/*
 * Checks the board's precomputed attack, mask, distance and span tables, and the bit helpers,
 * against slow reference code written in file and rank coordinates. The references walk rays or
 * apply offsets and drop whatever leaves the board, so a wrap-round in the square arithmetic of
 * the tables shows up as a difference. The fixture builds the tables before its first test, and
 * the tests only read them, so they can run in any order. Most tests sweep all 64 squares and then
 * add a few hand-written results that do not depend on the reference code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

#include "board/bitboard.h"
#include "support/magic_search.h"

namespace {

// The initializer of a function-local static runs once, so the tables are built on the first call
// and later calls do nothing. The comma expression supplies the value for the flag.
void prepareTables() {
  static const bool ready = (initBitboards(), true);
  (void)ready;
}

class BitboardTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepareTables(); }
};

// Builds a set from named squares. The one is widened to a Bitboard before the shift because
// squares go up to 63; an empty list gives 0, and a repeated square changes nothing.
Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= Bitboard(1) << s;
  return b;
}

// Takes plain integers so that coordinates one step outside, such as file -1 or 8, can be tested
// before they are turned into a square.
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

struct Offset {
  int file, rank;
};

constexpr Offset RookRays[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
constexpr Offset BishopRays[] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// Slow slider attacks by file and rank coordinates, independent of square arithmetic.
Bitboard walkRays(const Offset (&rays)[4], Square s, Bitboard occupancy) {
  Bitboard attacks = 0;
  for (Offset ray : rays) {
    // The walk starts one step away, so the slider's own square is not part of its attacks, nor
    // does a bit set there block it.
    for (int f = fileOf(s) + ray.file, r = rankOf(s) + ray.rank; onBoard(f, r);
         f += ray.file, r += ray.rank) {
      // Squares count along the ranks from a1 = 0, so e4, file 4 and rank 3, is bit 3 * 8 + 4 =
      // 28.
      Bitboard bit = Bitboard(1) << (r * 8 + f);
      attacks |= bit;
      // The test comes after the square is added: the first blocker is itself attacked, whatever
      // its colour, and the squares behind it are not.
      if (occupancy & bit) break;
    }
  }
  return attacks;
}

Bitboard walkRook(Square s, Bitboard occupancy) { return walkRays(RookRays, s, occupancy); }
Bitboard walkBishop(Square s, Bitboard occupancy) { return walkRays(BishopRays, s, occupancy); }

// Reference for pieces that make a single step. Offsets that leave the board are dropped one by
// one: from h2 the offset {1, 1} leads to file 8 and adds nothing, while {-1, 1} gives g3.
Bitboard offsetsFrom(Square s, std::initializer_list<Offset> offsets) {
  Bitboard b = 0;
  for (Offset o : offsets) {
    int f = fileOf(s) + o.file, r = rankOf(s) + o.rank;
    if (onBoard(f, r)) b |= Bitboard(1) << (r * 8 + f);
  }
  return b;
}

// The number of king moves on an empty board is the larger of the two coordinate differences, as a
// diagonal step covers both at once: a1 to h2 is max(7, 1) = 7.
int kingMoves(Square a, Square b) {
  return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

TEST_F(BitboardTables, SliderLookupsMatchRayWalkForEveryBlockerSubset) {
  // Every subset of every mask is exactly the set of occupancies the magic blocks must tell
  // apart; bits outside the mask are noise the lookup has to ignore.
  std::mt19937_64 random(20240611);
  for (Square s = SqA1; s <= SqH8; ++s) {
    for (const MagicEntry* magics : {RookMagic, BishopMagic}) {
      Bitboard mask = magics[s].mask;
      Bitboard subset = 0;
      // The empty subset comes first and is also the value that ends the enumeration, so the
      // condition has to stand after the body.
      do {
        // The lookup gets the noisy occupancy and the walk only the subset. They must agree
        // because a piece on the last square of a ray hides nothing, and the other squares outside
        // the mask are not on a ray or are the slider's own.
        Bitboard occupancy = subset | (random() & ~mask);
        if (magics == RookMagic)
          ASSERT_EQ(rookAttacks(s, occupancy), walkRook(s, subset)) << "rook on " << s;
        else
          ASSERT_EQ(bishopAttacks(s, occupancy), walkBishop(s, subset)) << "bishop on " << s;
        // Steps to the next subset in increasing order: the subtraction carries through the bits
        // outside the mask. With mask 1010 in binary, the values run 0000, 0010, 1000, 1010 and
        // back to 0000. A 12-bit mask takes 4096 rounds.
        subset = (subset - mask) & mask;
      } while (subset);
    }
  }
}

TEST_F(BitboardTables, PieceAttacksMatchRayWalkOnRandomBoards) {
  std::mt19937_64 random(7);
  for (Square s = SqA1; s <= SqH8; ++s) {
    for (int trial = 0; trial < 300; ++trial) {
      // Sparse, medium and dense boards in turn.
      Bitboard occupancy = random();
      // Each extra random word halves the chance of a bit: about 8 occupied squares when trial % 3
      // is 0, 16 when it is 1 and 32 when it is 2.
      if (trial % 3 != 2) occupancy &= random();
      if (trial % 3 == 0) occupancy &= random();
      Bitboard rook = walkRook(s, occupancy);
      Bitboard bishop = walkBishop(s, occupancy);
      for (Color c : {White, Black}) {
        ASSERT_EQ(pieceAttacks(makePiece(c, Rook), s, occupancy), rook);
        ASSERT_EQ(pieceAttacks(makePiece(c, Bishop), s, occupancy), bishop);
        ASSERT_EQ(pieceAttacks(makePiece(c, Queen), s, occupancy), rook | bishop);
      }
      // The direction-driven routine has to give the same sets as the magic lookup, so both are
      // held to the same walk.
      ASSERT_EQ(slidingAttacks(RookDirections, s, occupancy), rook);
      ASSERT_EQ(slidingAttacks(BishopDirections, s, occupancy), bishop);
    }
  }
  EXPECT_EQ(rookAttacks(SqA1, squares({SqA4, SqD1})),
            squares({SqA2, SqA3, SqA4, SqB1, SqC1, SqD1}));
}

TEST_F(BitboardTables, StepAttacksMatchCoordinateOffsets) {
  for (Square s = SqA1; s <= SqH8; ++s) {
    Bitboard knight = offsetsFrom(
        s, {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}});
    Bitboard king = offsetsFrom(
        s, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});
    // Pawn entries hold capture squares, not pushes. They are checked on all ranks, including the
    // first and last, where no pawn can stand; a white pawn's set is empty on the eighth rank.
    EXPECT_EQ(StepAttacks[WhitePawn][s], offsetsFrom(s, {{-1, 1}, {1, 1}})) << s;
    EXPECT_EQ(StepAttacks[BlackPawn][s], offsetsFrom(s, {{-1, -1}, {1, -1}})) << s;
    for (Color c : {White, Black}) {
      EXPECT_EQ(StepAttacks[makePiece(c, Knight)][s], knight) << s;
      EXPECT_EQ(StepAttacks[makePiece(c, King)][s], king) << s;
      // Step pieces ignore the occupancy.
      EXPECT_EQ(pieceAttacks(makePiece(c, Knight), s, ~Bitboard(0)), knight);
      EXPECT_EQ(pieceAttacks(makePiece(c, King), s, ~Bitboard(0)), king);
    }
    // For a pawn, pieceAttacks also means the capture squares alone.
    EXPECT_EQ(pieceAttacks(WhitePawn, s, 0), StepAttacks[WhitePawn][s]);
    EXPECT_EQ(pieceAttacks(BlackPawn, s, 0), StepAttacks[BlackPawn][s]);
    // Sliders and the codes that name no piece have no step attacks.
    for (int code : {0, 3, 4, 5, 7, 8, 11, 12, 13, 15, 16}) EXPECT_EQ(StepAttacks[code][s], 0u);
  }

  // Edge and corner cases with their answers written out, so that a mistake in offsetsFrom cannot
  // hide one in the table.
  struct Case {
    Piece piece;
    Square from;
    Bitboard attacks;
  } cases[] = {
      {WhiteKnight, SqA1, squares({SqB3, SqC2})},
      {WhitePawn, SqH2, squares({SqG3})},  // the +9 step would wrap round to a4
      {WhitePawn, SqA2, squares({SqB3})},
      {BlackPawn, SqA7, squares({SqB6})},
      {BlackPawn, SqH7, squares({SqG6})},
      {WhiteKing, SqH8, squares({SqG8, SqG7, SqH7})},
      {BlackKnight, SqH1, squares({SqF2, SqG3})},
  };
  for (const Case& c : cases) EXPECT_EQ(StepAttacks[c.piece][c.from], c.attacks) << c.from;
}

// Each square owns one block of the shared table, and the blocks follow one another in square
// order without holes or overlap; `next` tracks where the coming block must begin.
TEST_F(BitboardTables, MagicBlocksFillTheTablesBackToBack) {
  struct Slider {
    const MagicEntry* magics;
    const Bitboard* table;
    int tableSize;
  } sliders[] = {{RookMagic, RookAttackTable, RookAttackTableSize},
                 {BishopMagic, BishopAttackTable, BishopAttackTableSize}};
  // Rook masks have 12 bits in the 4 corners, 11 on the other 24 edge squares and 10 on the 36
  // inner ones: 4 * 4096 + 24 * 2048 + 36 * 1024 = 102400.
  EXPECT_EQ(RookAttackTableSize, 102400);
  EXPECT_EQ(BishopAttackTableSize, 5248);
  for (const Slider& slider : sliders) {
    const Bitboard* next = slider.table;
    for (Square s = SqA1; s <= SqH8; ++s) {
      const MagicEntry& entry = slider.magics[s];
      EXPECT_EQ(entry.attackBlock, next) << s;
      EXPECT_EQ(entry.shift, unsigned(64 - popCount(entry.mask))) << s;
      // A block has one entry for each subset of its mask. For the rook on a1, 12 mask bits give a
      // shift of 52 and 2^12 = 4096 entries.
      next += size_t(1) << (64 - entry.shift);
    }
    // The last block must end exactly at the end of the table.
    EXPECT_EQ(next, slider.table + slider.tableSize);
  }
}

TEST_F(BitboardTables, MasksHoldExactlyTheSquaresThatCanHideOthers) {
  // A square of a ray matters as a blocker only when there is another square behind it.
  struct Slider {
    // A pointer drops the array's length, so the loop over the rays below has to state the 4
    // itself.
    const Offset* rays;
    const MagicEntry* magics;
  } sliders[] = {{RookRays, RookMagic}, {BishopRays, BishopMagic}};
  for (Square s = SqA1; s <= SqH8; ++s) {
    for (const Slider& slider : sliders) {
      Bitboard expected = 0;
      for (int i = 0; i < 4; ++i) {
        Offset ray = slider.rays[i];
        for (int f = fileOf(s) + ray.file, r = rankOf(s) + ray.rank;
             onBoard(f, r) && onBoard(f + ray.file, r + ray.rank); f += ray.file, r += ray.rank)
          expected |= Bitboard(1) << (r * 8 + f);
      }
      EXPECT_EQ(slider.magics[s].mask, expected) << s;
    }
  }
  // From a1 the mask holds a2 to a7 and b1 to g1, 6 + 6 squares. From e4 the rook's rays give 3 +
  // 2 + 2 + 3, with the edge square of each left out.
  EXPECT_EQ(popCount(RookMagic[SqA1].mask), 12);
  EXPECT_EQ(popCount(RookMagic[SqE4].mask), 10);
  EXPECT_EQ(popCount(BishopMagic[SqE4].mask), 9);
  EXPECT_EQ(popCount(BishopMagic[SqA1].mask), 6);
  EXPECT_FALSE(RookMagic[SqA1].mask & squares({SqA8, SqH1}));
}

// The next test compares the stored multipliers with a fresh search, which would still pass if
// both changed together. These fixed values catch that case.
TEST_F(BitboardTables, MagicsComeFromTheSeededSearch) {
  // Found by an independent run of the search from the fixed seed and the rank boosters.
  EXPECT_EQ(RookMagic[SqA1].magic, 0x008000400020801AULL);
  EXPECT_EQ(RookMagic[SqE4].magic, 0x0100080080800400ULL);
  EXPECT_EQ(RookMagic[SqH8].magic, 0x0012192404430182ULL);
  EXPECT_EQ(BishopMagic[SqA1].magic, 0x4404700420508600ULL);
  EXPECT_EQ(BishopMagic[SqE4].magic, 0x2401010010104008ULL);
  EXPECT_EQ(BishopMagic[SqH8].magic, 0x4002901008831040ULL);
}

TEST_F(BitboardTables, StoredMagicsAndTablesAreExactlyWhatTheSearchFinds) {
  // Start-up fills the tables from stored multipliers; running the search again must give the
  // same multiplier, mask and shift on every square, and the same table bit for bit.
  struct Slider {
    const int* directions;
    const MagicEntry* magics;
    const Bitboard* table;
    int tableSize;
  } sliders[] = {{RookDirections, RookMagic, RookAttackTable, RookAttackTableSize},
                 {BishopDirections, BishopMagic, BishopAttackTable, BishopAttackTableSize}};
  for (const Slider& slider : sliders) {
    std::vector<MagicEntry> found(SquareCount);
    // Filled with all ones, which no attack set can equal, so that an entry the search leaves
    // unwritten fails the comparison at the end.
    std::vector<Bitboard> table(size_t(slider.tableSize), ~Bitboard(0));
    searchMagics(slider.directions, found.data(), table.data(), slider.tableSize);
    for (Square s = SqA1; s <= SqH8; ++s) {
      EXPECT_EQ(found[s].magic, slider.magics[s].magic) << s;
      EXPECT_EQ(found[s].mask, slider.magics[s].mask) << s;
      EXPECT_EQ(found[s].shift, slider.magics[s].shift) << s;
      // The two sets of blocks lie in different arrays, so their offsets from the start are
      // compared, not the pointers.
      EXPECT_EQ(found[s].attackBlock - table.data(), slider.magics[s].attackBlock - slider.table)
          << s;
    }
    EXPECT_TRUE(std::equal(table.begin(), table.end(), slider.table));
  }
}

TEST_F(BitboardTables, EmptyBoardAttacks) {
  for (Square s = SqA1; s <= SqH8; ++s) {
    EXPECT_EQ(EmptyBoardAttacks[Rook][s], walkRook(s, 0));
    EXPECT_EQ(EmptyBoardAttacks[Bishop][s], walkBishop(s, 0));
    EXPECT_EQ(EmptyBoardAttacks[Queen][s], walkRook(s, 0) | walkBishop(s, 0));
    // On an empty board a rook sees 7 squares along its file and 7 along its rank from anywhere; a
    // bishop's count depends on the square, as the two checks after the loop show.
    EXPECT_EQ(popCount(EmptyBoardAttacks[Rook][s]), 14);
    for (PieceType t : {NoPieceType, Pawn, Knight, King}) EXPECT_EQ(EmptyBoardAttacks[t][s], 0u);
  }
  EXPECT_EQ(popCount(EmptyBoardAttacks[Bishop][SqA1]), 7);
  EXPECT_EQ(popCount(EmptyBoardAttacks[Bishop][SqD4]), 13);
}

TEST_F(BitboardTables, BetweenHoldsTheSquaresStrictlyInsideALine) {
  for (Square a = SqA1; a <= SqH8; ++a) {
    for (Square b = SqA1; b <= SqH8; ++b) {
      int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
      Bitboard expected = 0;
      // Only aligned squares may enter the walk. From a1 towards b3 the steps would be b2, c3, d4
      // and so on, never meeting the target, and the loop would not end there.
      if (a != b && (df == 0 || dr == 0 || std::abs(df) == std::abs(dr))) {
        // The sign of each difference, -1, 0 or 1, is the step along that coordinate.
        int stepFile = (df > 0) - (df < 0), stepRank = (dr > 0) - (dr < 0);
        for (int f = fileOf(a) + stepFile, r = rankOf(a) + stepRank; f != fileOf(b) || r != rankOf(b);
             f += stepFile, r += stepRank)
          expected |= Bitboard(1) << (r * 8 + f);
      }
      ASSERT_EQ(Between[a][b], expected) << a << " " << b;
    }
  }
  EXPECT_EQ(Between[SqA1][SqH8], squares({SqB2, SqC3, SqD4, SqE5, SqF6, SqG7}));
  EXPECT_EQ(Between[SqH8][SqA1], Between[SqA1][SqH8]);
  // A knight's move apart is not a line, and neighbouring squares on a line have nothing between
  // them; both give the empty set.
  EXPECT_EQ(Between[SqA1][SqB3], 0u);
  EXPECT_EQ(Between[SqE4][SqE5], 0u);
  EXPECT_EQ(Between[SqA8][SqH1], squares({SqB7, SqC6, SqD5, SqE4, SqF3, SqG2}));
  // a line that would wrap round the board edge is not a line
  EXPECT_EQ(Between[SqH1][SqA3], 0u);
}

TEST_F(BitboardTables, DistancesAndRings) {
  for (Square s = SqA1; s <= SqH8; ++s) {
    Bitboard rings[8] = {};
    for (Square t = SqA1; t <= SqH8; ++t) {
      ASSERT_EQ(Distance[s][t], kingMoves(s, t));
      // Slot d - 1 holds the squares at distance d. The square itself, at distance 0, must be
      // skipped or it would index slot -1. The greatest distance is 7, so slot 7 stays empty for
      // every square.
      if (t != s) rings[kingMoves(s, t) - 1] |= SquareBit[t];
    }
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(DistanceRing[s][slot], rings[slot]) << s;
    EXPECT_EQ(DistanceRing[s][7], 0u);
    EXPECT_EQ(DistanceRing[s][0], StepAttacks[WhiteKing][s]);
  }
  EXPECT_EQ(DistanceRing[SqA1][0], squares({SqA2, SqB1, SqB2}));
  // Slot 6 is distance 7, which from a1 is reached on the whole eighth rank and the whole h-file.
  EXPECT_EQ(DistanceRing[SqA1][6], RankMask[Rank8] | FileMask[FileH]);
  EXPECT_EQ(fileDistance(SqA1, SqH2), 7);
  EXPECT_EQ(rankDistance(SqA1, SqH2), 1);
}

TEST_F(BitboardTables, FilesRanksAndPawnSpans) {
  for (Square s = SqA1; s <= SqH8; ++s) {
    EXPECT_EQ(SquareBit[s], Bitboard(1) << s);
    EXPECT_TRUE(FileMask[fileOf(s)] & SquareBit[s]);
    EXPECT_TRUE(RankMask[rankOf(s)] & SquareBit[s]);
  }
  EXPECT_EQ(FileMask[FileC], squares({SqC1, SqC2, SqC3, SqC4, SqC5, SqC6, SqC7, SqC8}));
  EXPECT_EQ(RankMask[Rank3], squares({SqA3, SqB3, SqC3, SqD3, SqE3, SqF3, SqG3, SqH3}));
  EXPECT_EQ(NeighbourFiles[FileA], FileMask[FileB]);
  EXPECT_EQ(NeighbourFiles[FileH], FileMask[FileG]);
  EXPECT_EQ(NeighbourFiles[FileD], FileMask[FileC] | FileMask[FileE]);

  // "Ahead" is seen from the given colour, towards rank 8 for White and rank 1 for Black, and
  // leaves out the starting rank itself. On the last rank the set is empty.
  EXPECT_EQ(AheadRanks[White][Rank8], 0u);
  EXPECT_EQ(AheadRanks[Black][Rank1], 0u);
  EXPECT_EQ(AheadRanks[White][Rank1], ~RankMask[Rank1]);
  EXPECT_EQ(AheadRanks[Black][Rank3], RankMask[Rank1] | RankMask[Rank2]);

  EXPECT_EQ(FileAhead[White][SqE6], squares({SqE7, SqE8}));
  EXPECT_EQ(FileAhead[Black][SqE3], squares({SqE2, SqE1}));
  // On the a-file there is only one neighbouring file, so the span has squares on the b-file
  // alone.
  EXPECT_EQ(PawnAttackSpan[White][SqA6], squares({SqB7, SqB8}));
  EXPECT_EQ(PassedPawnSpan[White][SqD6], squares({SqC7, SqD7, SqE7, SqC8, SqD8, SqE8}));
  EXPECT_EQ(PassedPawnSpan[Black][SqH2], squares({SqG1, SqH1}));
  EXPECT_EQ(PassedPawnSpan[White][SqB8], 0u);
  // The passed-pawn span must be the pawn's own file ahead joined with the neighbouring files
  // ahead, for both colours on every square.
  for (Color c : {White, Black})
    for (Square s = SqA1; s <= SqH8; ++s)
      EXPECT_EQ(PassedPawnSpan[c][s], FileAhead[c][s] | PawnAttackSpan[c][s]);
}

// Each square shifted alone must land where its file and rank offsets put it, or nowhere when
// that is off the board: a step over the a- or h-file edge must not wrap to the other side.
TEST_F(BitboardTables, ShiftsMoveEverySquareByItsOffsetAndDropWhatLeavesTheBoard) {
  for (Square s = SqA1; s <= SqH8; ++s) {
    const Bitboard b = SquareBit[s];
    EXPECT_EQ(shift<8>(b), offsetsFrom(s, {{0, 1}})) << s;
    EXPECT_EQ(shift<-8>(b), offsetsFrom(s, {{0, -1}})) << s;
    // A shift by 9 is one rank up and one file right. From h4, square 31, plain arithmetic would
    // give 40, which is a6; the expected result is empty.
    EXPECT_EQ(shift<9>(b), offsetsFrom(s, {{1, 1}})) << s;
    // A shift by 7 is one rank up and one file left. From a4, square 24, plain arithmetic would
    // give 31, which is h4 on the same rank.
    EXPECT_EQ(shift<7>(b), offsetsFrom(s, {{-1, 1}})) << s;
    EXPECT_EQ(shift<-9>(b), offsetsFrom(s, {{-1, -1}})) << s;
    EXPECT_EQ(shift<-7>(b), offsetsFrom(s, {{1, -1}})) << s;
    // a1 is dark, and the colours alternate along files and ranks.
    const bool dark = (int(fileOf(s)) + int(rankOf(s))) % 2 == 0;
    EXPECT_EQ(isDarkSquare(s), dark) << s;
    // Testing one bit at a time over the whole board checks every bit of the mask, the clear ones
    // included.
    EXPECT_EQ((DarkSquares & b) != 0, dark) << s;
  }
}

TEST_F(BitboardTables, BitOperations) {
  // The table has one entry per byte value, so all 256 are compared with a bit-by-bit count.
  for (int i = 0; i < 256; ++i) {
    int count = 0;
    for (int bit = 0; bit < 8; ++bit) count += (i >> bit) & 1;
    ASSERT_EQ(PopCount8[i], count) << i;
  }

  Bitboard b = squares({SqC1, SqE4, SqH8});
  EXPECT_EQ(popCount(b), 3);
  // These lookups must leave the set unchanged, since the first popLowest below still has to
  // return c1.
  EXPECT_EQ(lowestSquare(b), SqC1);
  EXPECT_EQ(highestSquare(b), SqH8);
  // From here the order matters: popLowest returns the lowest square and also removes it from `b`,
  // so the set shrinks from c1, e4, h8 to nothing in three calls. None of the square lookups is
  // called on an empty set.
  EXPECT_EQ(popLowest(b), SqC1);
  EXPECT_EQ(popLowest(b), SqE4);
  EXPECT_EQ(b, squares({SqH8}));
  // A single square and, further down, the empty set both count as not more than one.
  EXPECT_FALSE(moreThanOne(b));
  EXPECT_EQ(popLowest(b), SqH8);
  EXPECT_EQ(b, 0u);
  EXPECT_FALSE(moreThanOne(0));
  // Bits 0 and 63 are the two ends of the word.
  EXPECT_TRUE(moreThanOne(squares({SqA1, SqH8})));
  EXPECT_EQ(lowestSquare(squares({SqA1})), SqA1);
  EXPECT_EQ(highestSquare(squares({SqA1})), SqA1);
  EXPECT_EQ(popCount(~Bitboard(0)), 64);
}

}  // namespace
