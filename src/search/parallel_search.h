// What the search asks of the threads it runs on, one small interface per question, each
// answered by the threads layer above. A worker without them searches alone: it never splits,
// wakes nobody and deepens one ply at a time.
//
// - SearchHelpers, around one search: every mode wakes and parks its helper threads and the
//   timer.
// - NodeSharing, at a node: threads sharing nodes take over the remaining moves of a node that
//   a split point hands them.
// - DeepeningHelpers, between iterations: threads deepening on their own roots beside the main
//   thread take depths it does not search, and one may end with a better answer.
#pragma once

#include "board/types.h"

struct RootState;
struct SearchWorker;
struct SplitPoint;

class SearchHelpers {
 public:
  virtual ~SearchHelpers() = default;

  // Around the deepening loop, on the main search thread. Before: every worker starts its
  // selective depth and gains afresh, the helpers are ready for their work, and the clock is
  // checked every `timerInterval` milliseconds. After: the helpers are done, the clock rests
  // and the helpers park.
  virtual void startHelpers(int timerInterval) = 0;
  virtual void stopHelpers() = 0;
};

class NodeSharing {
 public:
  virtual ~NodeSharing() = default;

  // Whether a node that `owner` searches at `depth` may share its moves now: deep enough, and
  // some thread is free to join. Read without a lock; a split re-checks under its locks.
  virtual bool splitAvailable(const SearchWorker& owner, Depth depth) const = 0;

  // Books free threads for `splitPoint`, filled by its owner, works there alongside them and
  // returns once every one of them has left; false, with nothing changed, when nobody could be
  // booked. The split point's result is then in its best value and move.
  virtual bool shareMoves(SearchWorker& owner, SplitPoint& splitPoint) = 0;
};

class DeepeningHelpers {
 public:
  virtual ~DeepeningHelpers() = default;

  // The depth the deepening loop of `worker` searches after `completed` plies (0 before its
  // first iteration). The main thread always goes one ply deeper; a helper may skip depths
  // that others already search.
  virtual int nextDepth(const SearchWorker& worker, int completed) = 0;

  // Once the helpers have stopped: a helper's completed line that makes a better answer than
  // the main thread's own, or null to keep the main thread's.
  virtual const RootState* betterAnswer() const = 0;
};
