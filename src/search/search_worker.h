// One search thread as the search sees it: everything that thread owns and no other thread
// writes (its evaluation caches and gains, its node count, the split points it opens), the
// engine it searches for, and the threads that may share its work.
//
// The search is handed its worker explicitly, at every node; it finds the engine's state
// through it and nowhere else. Who runs a worker on which operating-system thread, and who
// joins its split points, is the business of the threads layer above, behind ParallelSearch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "eval/accumulator_stack.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"
#include "search/history.h"
#include "search/node_counter.h"
#include "search/search_context.h"
#include "search/split_point.h"

struct SearchWorker;

// What the search asks of the threads it runs on. The thread pool answers; a worker without
// one searches alone and never splits.
class ParallelSearch {
 public:
  virtual ~ParallelSearch() = default;

  // Around the deepening loop, on the main search thread. Before: every worker starts its
  // selective depth and counts from 0 and may be booked; the clock is checked every
  // `timerInterval` milliseconds. After: the clock rests and the helpers park.
  virtual void startHelpers(int timerInterval) = 0;
  virtual void stopHelpers() = 0;

  // Whether a node that `owner` searches at `depth` may share its moves now: deep enough, and
  // some thread is free to join. Read without a lock; a split re-checks under its locks.
  virtual bool splitAvailable(const SearchWorker& owner, Depth depth) const = 0;

  // Books free threads for `splitPoint`, filled by its owner, works there alongside them and
  // returns once every one of them has left; false, with nothing changed, when nobody could be
  // booked. The split point's result is then in its best value and move.
  virtual bool shareMoves(SearchWorker& owner, SplitPoint& splitPoint) = 0;

  // The depth the deepening loop of `worker` searches after `completed` plies (0 before its
  // first iteration). The main thread always goes one ply deeper; a helper that deepens on its
  // own may skip depths that others already search.
  virtual int nextDepth(SearchWorker& worker, int completed) = 0;

  // Once the helpers have stopped: a helper's completed line that makes a better answer than
  // the main thread's own, or null to keep the main thread's.
  virtual const RootState* betterAnswer() const = 0;
};

struct SearchWorker {
  // The most split points one worker may own at once, used as a stack.
  static constexpr int MaxSplitPointsPerThread = 8;

  SearchWorker() = default;
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // The root this worker's search works on: the engine's own, or, for a thread that deepens
  // on its own, the worker's.
  RootState& rootState() { return deepensAlone ? ownRoot : context->root(); }
  const RootState& rootState() const { return deepensAlone ? ownRoot : context->root(); }

  // The cut-off history this worker orders its quiet moves by: the engine's, shared by every
  // thread that works on the engine's own tree, or the worker's own when it deepens alone
  // (its tree is its own, and a table every thread writes would keep its cache lines moving
  // between processors).
  HistoryTable& history() { return *historyInUse; }

  // Makes this a worker of `engine`, searching the engine's own tree.
  void searchFor(SearchContext& engine) {
    context = &engine;
    deepenAlone(false);
  }
  // Between searches: whether this worker deepens on its own root, with its own history, or
  // works on the engine's tree.
  void deepenAlone(bool alone) {
    deepensAlone = alone;
    historyInUse = alone ? &ownHistory : &context->resources().history();
  }

  // The caches the evaluation of this worker's positions goes through, weighing king safety
  // for the side to move at the root of its search.
  EvaluationCaches evaluationCaches() {
    if (!context) return {materialTable, pawnTable, builtInWeights(), White};
    return {materialTable, pawnTable, context->resources().weights(),
            context->request().sideToMove};
  }

  // The split points this worker owns, used strictly as a stack: the newest live one is entry
  // ownedSplitCount - 1.
  SplitPoint ownedSplits[MaxSplitPointsPerThread];
  // This worker's evaluation gains, on cache lines of their own.
  alignas(CacheLineSize) GainTable gains;
  MaterialTable materialTable;
  PawnTable pawnTable;
  // The network's accumulators along the lines this worker searches; untouched under the
  // classic evaluation.
  AccumulatorStacks accumulatorStacks;
  // The state of the engine this worker searches for; set by whoever makes the worker, through
  // searchFor.
  SearchContext* context = nullptr;
  // The threads that may join this worker's split points; null for a worker on its own.
  ParallelSearch* parallel = nullptr;
  // The worker's number among its engine's workers, given by whoever makes it: 0 for the one
  // that drives every search, the number of workers made before it for the others.
  std::size_t index = 0;
  // The worker that drives every search from "go" to "bestmove", and reports on the root.
  bool isMainThread = false;
  // A helper that runs a deepening loop of its own on its own root moves, sharing only the
  // table with the others; set by the threads layer between searches.
  bool deepensAlone = false;
  RootState ownRoot;
  HistoryTable ownHistory;
  HistoryTable* historyInUse = nullptr;
  // The largest ply a PV node of the current search reached on this worker (the selective
  // depth). Written by the worker, read by the main thread for its "info" lines.
  std::atomic<int> deepestPly{0};
  // The split point this worker works at, as owner or as worker; null when none.
  std::atomic<SplitPoint*> currentSplit{nullptr};
  // How many of its split points are in use; changed by the threads layer under its booking
  // locks, read by others to decide whether this worker may help them.
  std::atomic<int> ownedSplitCount{0};

  // The nodes this worker made in the current search, wherever it made them (the root
  // position, its copies at split points, the lines it wrote to and read from the table); the
  // search's node count is their sum over the engine's workers. They change at every node, so
  // they keep off the cache line of the flags that every splitting thread reads.
  alignas(CacheLineSize) NodeCounter nodes;
  // The own node count at which this worker next sums the engine's nodes against the "nodes"
  // limit. Its own business: only the worker itself reads and writes it.
  uint64_t nodeLimitCheckpoint = 0;
};

// Whether a split point on the chain from the worker's current split point upward has been
// refuted, so that everything the worker searches below it is wasted. Only the worker itself
// moves its current split point while it works, and every split point on the chain stays live
// until it has left.
inline bool cutoffAbove(const SearchWorker& worker) {
  for (const SplitPoint* sp = worker.currentSplit.load(std::memory_order_relaxed); sp;
       sp = sp->parentSplit)
    if (sp->cutoff.load(std::memory_order_relaxed)) return true;
  return false;
}
