// Turns the clock values of a "go" into the budgets of the move about to be searched: an
// optimum time that iterative deepening aims at, and a maximum that the timer never lets the
// search exceed. All times are milliseconds.
//
// The main search thread starts the budgets and stretches them between iterations while the
// timer thread reads them, so each one is a relaxed atomic: a stale value only moves a stop by
// one check. No budget is ever negative, and none exceeds the clock time of the side to move.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

struct SearchLimits;
struct TimeSettings;

class TimeManager {
 public:
  // The largest number of moves to the next time control that is planned for.
  static constexpr int MoveHorizon = 50;

  // Computes both budgets for the side `us` at game ply `gamePly` with the reserves and pace
  // of `settings`, and forgets any extra time granted to the previous search.
  void start(const SearchLimits& limits, int gamePly, Color us, const TimeSettings& settings);

  // The optimum, stretched while the best move is unstable.
  int availableTime() const;
  int maximumTime() const;
  int optimumTime() const;

  // Extra time for an unstable best move: `changes` best-move changes in the iteration just
  // finished and `previousChanges` in the one before, each worth a share of the optimum.
  void setLineInstability(int changes, int previousChanges);

  // ---- When to stop thinking -----------------------------------------------------------------
  // Every rule that ends a search by the clock is here; the deepening loop asks after each
  // iteration, the timer asks at every deadline it is given. `elapsed` is milliseconds since
  // the launch.

  // After the iteration at `depth`, with `changes` and `previousChanges` best-move changes in
  // it and the one before: takes the instability into account (from the depth where changes
  // mean something) and says whether another iteration is still worth starting. Only for a
  // search the clock governs.
  bool worthAnotherIteration(int depth, int changes, int previousChanges, int64_t elapsed);
  // Whether to test, after the iteration at `depth`, if no other move comes near the best one:
  // for a recapture whose best move never changed, or once the search is well into its time.
  bool easyMoveTestDue(int depth, bool stableRecapture, int64_t elapsed) const;
  // The timer's question: must the search stop now? A clock-governed search stops when it is
  // still on its first root move with its time spent and no fail-low to justify more (the
  // first move will not be refuted in time), or when the hard limit is near; a fixed move time
  // is exact.
  bool mustStopNow(const SearchLimits& limits, int64_t elapsed, bool onFirstRootMove,
                   bool rootFailedLow) const;
  // How long the timer may sleep from `elapsed` on: `interval`, cut short by the first moment
  // after now at which mustStopNow could start to hold, so that each rule is kept to the
  // millisecond. A moment already past is left to the interval.
  int64_t nextDeadline(const SearchLimits& limits, int64_t elapsed, int interval) const;
  // How often the timer looks while the search runs: a sixteenth of the budget, within
  // bounds; at the longest bound when the clock does not govern the search.
  int checkInterval(const SearchLimits& limits) const;

 private:
  std::atomic<int> optimum{0};
  std::atomic<int> maximum{0};
  std::atomic<int> unstableLineExtra{0};
};
