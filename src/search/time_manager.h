// Turns the clock values of a "go" into the budgets of the move about to be searched: an
// optimum time that iterative deepening aims at, and a maximum that the timer never lets the
// search exceed. All times are milliseconds.
#pragma once

#include "board/types.h"

struct SearchLimits;

class TimeManager {
 public:
  // Computes both budgets for the side `us` at game ply `gamePly`, and forgets any extra time
  // granted to the previous search.
  void start(const SearchLimits& limits, int gamePly, Color us);

  // The optimum, stretched while the best move is unstable.
  int availableTime() const;
  int maximumTime() const;

  // Extra time for an unstable best move: `changes` best-move changes in the iteration just
  // finished and `previousChanges` in the one before.
  void setLineInstability(int changes, int previousChanges);
};

extern TimeManager SearchTime;
