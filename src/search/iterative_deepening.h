// The loop around the root search: deeper by one ply at a time, once per requested line, in
// an aspiration window; reports "info" lines and decides from the time budget whether to go on.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/search_reporter.h"

class DeepeningHelpers;
class Position;
struct RootMove;
struct RootState;
class SearchContext;
struct SearchWorker;

// The main search thread's loop, on a worker whose root (SearchWorker::rootState), its engine's,
// holds a non-empty list of root moves. It searches every requested line, reports, keeps the
// search log, plays the skill level and decides when to stop. Returns when the search is over,
// leaving the move to play first in the root moves and its expected reply as their line[1].
void iterativeDeepening(SearchWorker& worker, Position& rootPosition);

// A helper's loop beside the main thread's, on a worker whose root is its own: the same
// iterations, of one line, at the depths `helpers` choose, silently, until the search stops.
// What it leaves is its root's completed depth and line, and the table entries on the way.
void helpDeepening(SearchWorker& worker, Position& rootPosition, DeepeningHelpers& helpers);

// The skill level's weaker choice among the best lines: every candidate's score is raised by
// a random amount and by a part of its distance to the best, more so the lower the level. A
// line far below the one before it ends the candidates, so no gross blunder is ever played.
// NoMove when nothing was searched.
Move pickWeakMove(SearchContext& searchContext);

// The window a root search looks in. Shallow iterations and scores far from equal search the
// full window; otherwise a narrow one around the previous score that widens, by half as much
// again each time, on the side where the search fell out of it.
struct AspirationWindow {
  // The first depth in plies searched in a narrow window.
  static constexpr int FirstNarrowDepth = 5;
  static constexpr Value InitialDelta = 16;
  // Beyond this a score is a mate or a decisive material edge, and narrow windows only cost
  // re-searches.
  static constexpr Value NarrowLimit = 14999;

  // The window of the first search of a line at `depth` plies whose last score was `previous`.
  static AspirationWindow around(Value previous, int depth);

  // After a result at or above beta, or at or below alpha: widen that side.
  void failHigh(Value result);
  void failLow(Value result);

  Value alpha = -InfiniteValue;
  Value beta = InfiniteValue;
  Value delta = InitialDelta;
};

// The "info" report of an aspiration result at `depth` for the first shown lines of `root`:
// the lines up to the one being searched with this iteration's depth and score, the line being
// searched with its `window` (so that a failed search shows as a bound), the lines after it
// with the score of `previousDepth` (none at depth 1, which has no earlier iteration).
InfoReport infoReport(const SearchContext& searchContext, const RootState& root, int depth,
                      int previousDepth, const AspirationWindow& window, int64_t elapsed);

// The parts of every report: its figures at `elapsed` (the threads' nodes and selective depth,
// the root's notation) without lines, and one exact line, `rootMove`'s moves with `score` from
// `depth` plies.
InfoReport reportFigures(const SearchContext& searchContext, int64_t elapsed);
ReportedLine reportedLine(const RootMove& rootMove, int depth, Value score);
