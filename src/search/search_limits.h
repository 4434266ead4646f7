// The limits of a search as "go" gives them, and the one record of the running search that
// the search, the timer and the command loop all read.
#pragma once

#include "board/types.h"

// The limits of one search; zero means "not given".
struct SearchLimits {
  int time[2] = {0, 0};       // remaining clock time in milliseconds, by colour
  int increment[2] = {0, 0};  // increment per move in milliseconds, by colour
  int movesToGo = 0;          // moves to the next time control; 0 for the rest of the game
  int depth = 0;              // in plies
  int nodes = 0;
  int moveTime = 0;           // milliseconds for this move
  int infinite = 0;           // search until "stop"
  // A ponder search; "ponderhit" is followed by the stop control, not here.
  int ponder = 0;
  // Search for a mate in at most this many moves and answer once one is found; 0 for none.
  int mate = 0;

  // With no depth, node, move-time or infinite limit the clock governs the search; a mate
  // search only when clock times come with it, as it otherwise runs until it finds its mate.
  bool usesTimeManagement() const {
    const bool clockGiven = (time[White] | time[Black] | increment[White] | increment[Black]) != 0;
    return !(depth | nodes | moveTime | infinite) && (mate == 0 || clockGiven);
  }

  // Whether `score`, in the side to move's view, is a mate the mate search was asked for: in
  // moves, as "info" shows it, at most the limit.
  bool mateFound(Value score) const {
    return mate > 0 && score >= MateInMaxPlyValue && (InfiniteValue - score) / 2 <= mate;
  }
};
