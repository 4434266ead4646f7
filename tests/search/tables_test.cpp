/*
 * Pins the search's precomputed reduction, futility margin and move-count values to literal
 * numbers, so a change to a formula or to a lookup's bounds shows up here. The tables are filled
 * once for the suite; the tests then only read them, both directly and through the lookup
 * functions, whose out-of-range behaviour is checked as well.
 */
#include "search/tables.h"

#include <gtest/gtest.h>

namespace {

class SearchTablesTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so a test that reads the tables has to use this
  // fixture.
  static void SetUpTestSuite() { initSearchTables(); }
};

TEST_F(SearchTablesTest, ReductionsMatchTheirTellingValues) {
  struct Case {
    int plies, moveNumber;
    Depth nonPv, pv;
  };
  const Case cases[] = {
      {2, 10, 2, 0}, {4, 4, 2, 0}, {8, 8, 4, 2}, {16, 16, 7, 5}, {63, 63, 15, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReductionTable[0][c.plies][c.moveNumber], c.nonPv) << c.plies << "/" << c.moveNumber;
    EXPECT_EQ(ReductionTable[1][c.plies][c.moveNumber], c.pv) << c.plies << "/" << c.moveNumber;
    // The lookup halves the depth in half-plies, truncating.
    EXPECT_EQ(reduction(false, 2 * c.plies, c.moveNumber), c.nonPv);
    // An odd depth shares the entry of the even one below it: 5 / 2 = 2 plies.
    EXPECT_EQ(reduction(false, 2 * c.plies + 1, c.moveNumber), c.nonPv);
    EXPECT_EQ(reduction(true, 2 * c.plies, c.moveNumber), c.pv);
  }
}

TEST_F(SearchTablesTest, ReductionsAreNeverHalfAPlyAndSpareTheFirstMove) {
  for (int isPv = 0; isPv < 2; ++isPv)
    for (int plies = 0; plies < ReductionPlies; ++plies)
      for (int moveNumber = 0; moveNumber < ReductionMoves; ++moveNumber) {
        const int r = ReductionTable[isPv][plies][moveNumber];
        // Reductions count in half-plies, so 1 would be half a ply.
        EXPECT_NE(r, 1);
        if (plies == 0 || moveNumber <= 1) {
          EXPECT_EQ(r, 0) << isPv << " " << plies;
        }
      }
  // The largest entries are the last ones; indices beyond the table clamp to them.
  EXPECT_EQ(reduction(false, 500, 500), 15);
  EXPECT_EQ(reduction(true, 127, 64), 11);
  EXPECT_EQ(reduction(false, -6, -3), 0);
}

TEST_F(SearchTablesTest, FutilityMarginsFollowTheLogarithmOfTheDepth) {
  // Margin at move number 0 per depth: 112 k(d) + 45.
  const Value atMoveZero[FutilityMarginDepths] = {
      0, 45, 269, 381, 493, 493, 605, 605, 717, 717, 717, 717, 829, 829, 829, 829};
  // Starts at 1 because the 0 heading atMoveZero is only a filler; depth 0 is checked through the
  // lookup below.
  for (int depth = 1; depth < FutilityMarginDepths; ++depth) {
    EXPECT_EQ(FutilityMarginTable[depth][0], atMoveZero[depth]) << depth;
    // Each further move lowers the margin by 8.
    EXPECT_EQ(FutilityMarginTable[depth][10], atMoveZero[depth] - 80) << depth;
  }
  // 45 - 8 * 63 = -459, and move number 200 is held to the same value.
  EXPECT_EQ(futilityMargin(1, 63), -459);
  EXPECT_EQ(futilityMargin(1, 200), -459);
  EXPECT_EQ(futilityMargin(13, 0), 829);
  // From depth 14 the lookup returns 60002 whatever the move number, though the table rows run on.
  EXPECT_EQ(futilityMargin(14, 0), 60002);
  EXPECT_EQ(futilityMargin(40, 63), 60002);
  // Depth 0 and below read row 1.
  EXPECT_EQ(futilityMargin(0, 0), 45);
  EXPECT_EQ(futilityMargin(-4, 2), 29);
}

TEST_F(SearchTablesTest, FutilityMoveCountsPerDepth) {
  const int expected[FutilityMoveCountDepths] = {
      3,  3,  4,  5,  7,  9,   12,  15,  19,  23,  28,  33,  39,  45,  52,  59,
      67, 75, 84, 93, 103, 113, 124, 135, 147, 159, 172, 185, 199, 213, 228, 243};
  for (int depth = 0; depth < FutilityMoveCountDepths; ++depth)
    EXPECT_EQ(futilityMoveCount(depth), expected[depth]) << depth;
  // Past the table the count is a flat 192, not the last entry's 243.
  EXPECT_EQ(futilityMoveCount(32), 192);
  EXPECT_EQ(futilityMoveCount(90), 192);
}

}  // namespace
