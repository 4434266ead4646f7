#include "search/history.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(HistoryTable, BonusIsRefusedWhenItWouldLeaveTheLimits) {
  HistoryTable history;
  history.clear();
  struct Case {
    int start, amount, result;
  };
  const Case cases[] = {
      {1900, 100, 1900}, {1899, 100, 1999}, {-1900, -100, -1900}, {-1899, -100, -1999},
      {1999, -3998, -1999}, {0, 2000, 0}, {5, -10, -5},
      // Amounts far outside the limits are refused, not wrapped round.
      {1999, INT_MAX, 1999}, {-1999, INT_MIN, -1999},
  };
  for (const Case& c : cases) {
    history.clear();
    history.addBonus(WhiteKnight, SqF3, c.start);
    ASSERT_EQ(history.value(WhiteKnight, SqF3), c.start);
    history.addBonus(WhiteKnight, SqF3, c.amount);
    EXPECT_EQ(history.value(WhiteKnight, SqF3), c.result) << c.start << " + " << c.amount;
  }
  // Entries are kept per piece and square.
  EXPECT_EQ(history.value(BlackKnight, SqF3), 0);
  EXPECT_EQ(history.value(WhiteKnight, SqF6), 0);
}

TEST(GainTable, GainIsASlowlyDecayingMaximum) {
  GainTable history;
  history.clear();
  history.updateGain(BlackQueen, SqD4, 50);
  EXPECT_EQ(history.gain(BlackQueen, SqD4), 50);
  history.updateGain(BlackQueen, SqD4, -20);
  EXPECT_EQ(history.gain(BlackQueen, SqD4), 49);
  history.updateGain(BlackQueen, SqD4, 49);
  EXPECT_EQ(history.gain(BlackQueen, SqD4), 49);
  history.updateGain(BlackQueen, SqD4, 70);
  EXPECT_EQ(history.gain(BlackQueen, SqD4), 70);
  // From zero a loss only lets the gain decay by one.
  history.updateGain(WhitePawn, SqE4, -30);
  EXPECT_EQ(history.gain(WhitePawn, SqE4), -1);

  history.clear();
  EXPECT_EQ(history.gain(BlackQueen, SqD4), 0);
}

TEST(Killers, NewMovePushesTheFirstKillerDown) {
  SearchStackEntry entry{};
  const Move a = makeMove(SqG1, SqF3), b = makeMove(SqB1, SqC3), c = makeMove(SqE2, SqE4);
  updateKillers(entry, a);
  EXPECT_EQ(entry.killerMoves[0], a);
  EXPECT_EQ(entry.killerMoves[1], NoMove);
  updateKillers(entry, b);
  EXPECT_EQ(entry.killerMoves[0], b);
  EXPECT_EQ(entry.killerMoves[1], a);
  // Already first: nothing changes (the second slot is not overwritten with a duplicate).
  updateKillers(entry, b);
  EXPECT_EQ(entry.killerMoves[0], b);
  EXPECT_EQ(entry.killerMoves[1], a);
  // The second killer moves back up and swaps with the first.
  updateKillers(entry, a);
  EXPECT_EQ(entry.killerMoves[0], a);
  EXPECT_EQ(entry.killerMoves[1], b);
  updateKillers(entry, c);
  EXPECT_EQ(entry.killerMoves[0], c);
  EXPECT_EQ(entry.killerMoves[1], a);
}

}  // namespace
