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

 private:
  std::atomic<int> optimum{0};
  std::atomic<int> maximum{0};
  std::atomic<int> unstableLineExtra{0};
};
