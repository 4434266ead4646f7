#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <limits>

#include "search/search_limits.h"
#include "search/search_settings.h"

namespace {

constexpr int LargestClock = std::numeric_limits<int>::max();

class TimeManagerTest : public ::testing::Test {
 protected:
  TimeSettings settings;  // the options' defaults
  TimeManager timeManager;
};

// Expected budgets worked out by hand from the importance table (and, for the less obvious
// ones, recomputed in double precision outside the engine). Default options unless stated:
// reserves 200 ms + 70 ms per move up to 40 moves, 20 ms minimum, "Slow Mover" 100.
TEST_F(TimeManagerTest, BudgetsOfWorkedExamples) {
  struct Case {
    const char* what;
    int time;
    int increment;
    int movesToGo;
    int gamePly;
    bool ponder;
    int slowMover;
    int optimum;
    int maximum;
  };
  const Case cases[] = {
      // Both minima at 50 moves: 57000 ms assumed, 7780 against the next 49 moves' weights.
      {"one minute", 60000, 0, 0, 0, false, 100, 1336, 3795},
      {"one minute, pondering", 60000, 0, 0, 0, true, 100, 1336 + 334, 3795},
      // One move to go: nothing later to share with, 10000 - 200 - 70 + 20.
      {"last move before control", 10000, 0, 1, 0, false, 100, 9750, 9750},
      {"last move, ponder capped at maximum", 10000, 0, 1, 0, true, 100, 9750, 9750},
      {"80 moves to go plan as 50", 60000, 0, 80, 0, false, 100, 1336, 3795},
      {"50 moves to go, the horizon no number stands for", 60000, 0, 50, 0, false, 100, 1336,
       3795},
      {"negative moves to go count as absent", 60000, 0, -3, 0, false, 100, 1336, 3795},
      {"no clock at all", 0, 0, 0, 0, true, 100, 0, 0},
      {"negative clock and increment count as 0", -5000, -100, 0, 0, true, 100, 0, 0},
      // Beyond the table every move weighs 1: 57000 / 50 and 57000 * 3 / 52, plus 20.
      {"game ply 600 uses the last entry", 60000, 0, 0, 600, false, 100, 1160, 3308},
      // 1 * 10 / 100 = 0 for this move and no later move: the whole assumed time.
      {"both weights zero", 10000, 0, 1, 600, false, 10, 9750, 9750},
      {"slow mover doubles this move's weight", 60000, 0, 0, 0, false, 200, 2593, 7101},
      {"increment at ply 40", 60000, 1000, 0, 40, false, 100, 3443, 9625},
      // 49 increments overflow 32 bits; planning one move (730 ms + 20) stays the smallest.
      {"huge increment", 1000, LargestClock, 0, 0, true, 100, 750, 750},
  };
  for (const Case& c : cases) {
    settings.ponder = c.ponder;
    settings.slowMover = c.slowMover;
    SearchLimits limits;
    limits.time[Black] = c.time;
    limits.increment[Black] = c.increment;
    limits.time[White] = 123456;  // the other side's clock is never looked at
    limits.movesToGo = c.movesToGo;

    timeManager.start(limits, c.gamePly, Black, settings);
    EXPECT_EQ(timeManager.optimumTime(), c.optimum) << c.what;
    EXPECT_EQ(timeManager.availableTime(), c.optimum) << c.what;
    EXPECT_EQ(timeManager.maximumTime(), c.maximum) << c.what;
  }
}

TEST_F(TimeManagerTest, UnstableLinesStretchTheOptimumUntilTheNextStart) {
  settings.ponder = false;
  SearchLimits limits;
  limits.time[White] = 60000;
  timeManager.start(limits, 0, White, settings);

  timeManager.setLineInstability(2, 1);  // 2 * 668 + 1 * 445
  EXPECT_EQ(timeManager.availableTime(), 1336 + 1781);
  EXPECT_EQ(timeManager.maximumTime(), 3795);
  timeManager.setLineInstability(0, 0);
  EXPECT_EQ(timeManager.availableTime(), 1336);

  timeManager.setLineInstability(3, 3);
  timeManager.start(limits, 0, White, settings);
  EXPECT_EQ(timeManager.availableTime(), 1336);
}

TEST_F(TimeManagerTest, LargestClockThinksAndNothingOverflows) {
  SearchLimits limits;
  limits.time[White] = LargestClock;
  limits.movesToGo = 1;
  timeManager.start(limits, 0, White, settings);

  // All but the reserves, give or take the rounding of single precision near 2^31.
  const int planned = LargestClock - 270 + 20;
  EXPECT_NEAR(timeManager.maximumTime(), planned, 256);
  EXPECT_LE(timeManager.maximumTime(), LargestClock);
  EXPECT_EQ(timeManager.optimumTime(), timeManager.maximumTime());  // ponder bonus capped

  timeManager.setLineInstability(1000, 1000);
  EXPECT_EQ(timeManager.availableTime(), LargestClock);
}

}  // namespace

namespace {

// The timer sleeps until the deadline the time manager gives it, and then asks whether to stop:
// every deadline short of the interval must be the very first millisecond at which a rule can
// turn the answer to "stop" (with the search on its first root move, where every rule applies),
// so that no rule is missed or kept late, for every kind of search.
TEST_F(TimeManagerTest, EveryDeadlineIsTheFirstMomentTheTimerMayHaveToStop) {
  SearchLimits clock;
  clock.time[White] = 60000;
  SearchLimits moveTime;
  moveTime.moveTime = 250;
  SearchLimits depth;
  depth.depth = 12;
  constexpr int Interval = 100;
  for (const SearchLimits& limits : {clock, moveTime, depth}) {
    timeManager.start(limits, 20, White, settings);
    for (int64_t elapsed = 0; elapsed < 6000; elapsed += 7) {
      if (timeManager.mustStopNow(limits, elapsed, true, false)) continue;
      const int64_t wait = timeManager.nextDeadline(limits, elapsed, Interval);
      ASSERT_GT(wait, 0) << elapsed;
      ASSERT_LE(wait, Interval) << elapsed;
      for (int64_t later = elapsed + 1; later < elapsed + wait; ++later) {
        ASSERT_FALSE(timeManager.mustStopNow(limits, later, true, false))
            << "a rule fired at " << later << " before the deadline " << elapsed + wait;
      }
      if (wait < Interval) {
        ASSERT_TRUE(timeManager.mustStopNow(limits, elapsed + wait, true, false))
            << "woken at " << elapsed + wait << " for nothing";
      }
    }
  }
}

TEST_F(TimeManagerTest, OnlyTheHardLimitAndAMoveTimeStopAFailedLowOrUntimedSearch) {
  SearchLimits clock;
  clock.time[White] = 60000;
  timeManager.start(clock, 20, White, settings);
  const int64_t pastOptimum = timeManager.availableTime() + 1;
  EXPECT_TRUE(timeManager.mustStopNow(clock, pastOptimum, true, false));
  EXPECT_FALSE(timeManager.mustStopNow(clock, pastOptimum, true, true)) << "a fail-low earns time";
  EXPECT_FALSE(timeManager.mustStopNow(clock, pastOptimum, false, false));
  EXPECT_TRUE(timeManager.mustStopNow(clock, timeManager.maximumTime(), false, true));

  // A move time is a move time, fail-low or not, first root move or not.
  SearchLimits moveTime;
  moveTime.moveTime = 250;
  timeManager.start(moveTime, 20, White, settings);
  EXPECT_TRUE(timeManager.mustStopNow(moveTime, 250, false, true));
  EXPECT_TRUE(timeManager.mustStopNow(moveTime, 250, true, true));
  EXPECT_FALSE(timeManager.mustStopNow(moveTime, 249, true, true));

  SearchLimits infinite;
  infinite.infinite = 1;
  EXPECT_FALSE(timeManager.mustStopNow(infinite, int64_t(1) << 40, true, false));
}

}  // namespace
