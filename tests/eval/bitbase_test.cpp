#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "board/bitboard.h"
#include "eval/bitbase.h"
#include "support/kpk_generation.h"

namespace {

// call_once keeps a repeated suite set-up from building again; the bitboards are set up first,
// then the bitbase.
void buildOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    initBitboards();
    buildKpkBitbase();
  });
}

class KpkBitbaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { buildOnce(); }
};

TEST_F(KpkBitbaseTest, IndexPacksItsFieldsIntoEighteenBits) {
  EXPECT_EQ(kpkIndex(SqA1, SqA2, SqA1, White), 0);
  EXPECT_EQ(kpkIndex(SqH8, SqD7, SqH8, Black), KpkIndexCount - 1);
  // Every placement with the pawn on files a to d, ranks 2 to 7, has an index of its own, and
  // together they use every index once.
  std::vector<bool> seen(KpkIndexCount, false);
  int placements = 0;
  for (int pawn = int(SqA2); pawn <= int(SqH7); ++pawn) {
    if (fileOf(Square(pawn)) > FileD) continue;
    for (int whiteKing = 0; whiteKing < 64; ++whiteKing)
      for (int blackKing = 0; blackKing < 64; ++blackKing)
        for (const Color us : {White, Black}) {
          const int index = kpkIndex(Square(whiteKing), Square(pawn), Square(blackKing), us);
          ASSERT_GE(index, 0);
          ASSERT_LT(index, KpkIndexCount);
          EXPECT_FALSE(seen[index]) << "index " << index << " given twice";
          seen[index] = true;
          ++placements;
        }
  }
  EXPECT_EQ(placements, KpkIndexCount);
}

TEST_F(KpkBitbaseTest, GenerationSettlesEveryPositionAndGivesTheStoredTable) {
  // The engine loads the stored words; the generation must still produce them bit for bit.
  static uint32_t generated[KpkWordCount];
  EXPECT_EQ(generateKpkBitbase(generated), 0);
  EXPECT_TRUE(std::equal(std::begin(generated), std::end(generated), std::begin(KpkBitbase)));
  int wins = 0;
  // One set bit is one won position. The fixed total also catches a change made to the generator
  // and the stored table alike, which the comparison above would let through.
  for (uint32_t word : KpkBitbase) wins += popCount(word);
  EXPECT_EQ(wins, 111282);
}

struct KpkCase {
  const char* idea;
  Square whiteKing, pawn, blackKing;
  // Both answers are about White winning, whoever is to move.
  bool winWhiteToMove, winBlackToMove;
};

// Textbook king-and-pawn endings, White holding the pawn on files a..d.
const KpkCase TextbookCases[] = {
    {"opposition in front of the pawn goes to the side not to move", SqD5, SqD4, SqD7, false, true},
    {"king on a key square wins whoever moves", SqD6, SqD4, SqD8, true, true},
    {"king on the sixth ahead of a fifth-rank pawn", SqD6, SqD5, SqD8, true, true},
    {"defender blockading right in front of the pawn", SqF3, SqD4, SqD5, false, false},
    {"pawn simply lost to the nearby king", SqA1, SqD4, SqE5, false, false},
    {"promotion square covered by the defender only", SqA1, SqD7, SqE7, false, false},
    {"defender too far from the queening square", SqD6, SqB7, SqF8, true, true},
    {"pawn outside the defender's square runs only with the move", SqA1, SqC5, SqG5, true, false},
    {"rook pawn with the white king shut in on the a-file", SqA5, SqA4, SqC5, false, false},
    {"rook pawn with the white king escorting it from b6", SqB6, SqA5, SqE7, true, true},
};

TEST_F(KpkBitbaseTest, TextbookPositions) {
  for (const KpkCase& c : TextbookCases) {
    SCOPED_TRACE(c.idea);
    EXPECT_EQ(probeKpk(c.whiteKing, c.pawn, c.blackKing, White), c.winWhiteToMove);
    EXPECT_EQ(probeKpk(c.whiteKing, c.pawn, c.blackKing, Black), c.winBlackToMove);
  }
}

TEST_F(KpkBitbaseTest, RookPawnNeverWinsAgainstTheKingInTheCorner) {
  // Steps of 8 climb the a-file. The king loop also visits a8 and the pawn's own square; those
  // illegal placements must read as no win too.
  for (Square pawn = SqA2; pawn <= SqA7; pawn += 8)
    for (Square whiteKing = SqA1; whiteKing <= SqH8; ++whiteKing)
      for (Color us : {White, Black}) {
        SCOPED_TRACE(testing::Message() << "pawn " << pawn << " king " << whiteKing << " us " << us);
        EXPECT_FALSE(probeKpk(whiteKing, pawn, SqA8, us));
      }
}

// Impossible placements (pieces sharing a square, touching kings, the side to move giving
// check) are never stored as wins.
TEST_F(KpkBitbaseTest, IllegalPlacementsAreNotWins) {
  EXPECT_FALSE(probeKpk(SqD4, SqD4, SqH8, White));
  EXPECT_FALSE(probeKpk(SqD6, SqD4, SqD4, Black));
  EXPECT_FALSE(probeKpk(SqD6, SqD5, SqD7, White));
  EXPECT_FALSE(probeKpk(SqH1, SqD6, SqE7, White));  // the pawn checks with White to move
}

}  // namespace
