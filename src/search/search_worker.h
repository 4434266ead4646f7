// One search thread as the search sees it: everything that thread owns and no other thread
// writes (its evaluation caches and gains, its node count, the split points it opens), the
// engine it searches for, and the threads that may share its work.
//
// The search is handed its worker explicitly, at every node; it finds the engine's state
// through it and nowhere else. Who runs a worker on which operating-system thread, and who
// joins its split points, is the business of the threads layer above, behind the interfaces of
// search/parallel_search.h.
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
#include "search/parallel_search.h"
#include "search/search_context.h"
#include "search/split_point.h"

struct SearchWorker {
 public:
  // The most split points one worker may own at once, used as a stack.
  static constexpr int MaxSplitPointsPerThread = 8;

  // A worker of no engine until searchFor gives it one: its evaluations weigh by the built-in
  // weights.
  SearchWorker() = default;
  // Worker number `index` of `engine` (0 for the one that drives every search, the number of
  // workers made before it for the others), searching the engine's own root.
  SearchWorker(SearchContext& engine, std::size_t index, bool mainThread)
      : number(index), drivesTheSearch(mainThread) {
    searchFor(engine);
  }
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // The state of the engine this worker searches for.
  SearchContext& engine() const { return *context; }
  std::size_t index() const { return number; }
  // The worker that drives every search from "go" to "bestmove", and reports on the root.
  bool isMainThread() const { return drivesTheSearch; }

  // The root this worker's search works on: the engine's own, or, for a helper that deepens
  // on its own, the one its threads layer keeps for it.
  RootState& rootState() { return *root; }
  const RootState& rootState() const { return *root; }

  // The cut-off history this worker orders its quiet moves by: the engine's, shared by every
  // thread that works on the engine's own tree, or a helper's own when it deepens alone (its
  // tree is its own, and a table every thread writes would keep its cache lines moving between
  // processors).
  HistoryTable& history() { return *historyTable; }

  // Makes this a worker of `engine`, searching the engine's own root with its history.
  void searchFor(SearchContext& engine) {
    context = &engine;
    searchOn(engine.root(), engine.resources().history());
  }
  // Between searches: the root and the history this worker's search works with, which outlive
  // the search.
  void searchOn(RootState& rootToSearch, HistoryTable& historyToUse) {
    root = &rootToSearch;
    historyTable = &historyToUse;
  }

  // Who shares this worker's search, set by the threads layer between searches; null where
  // nobody does: the threads woken and parked around the search (the main thread's only), the
  // threads that may join its split points, and the threads that deepen on roots of their own
  // beside the main thread.
  void shareSearchWith(SearchHelpers* searchHelpers, NodeSharing* sharing,
                       DeepeningHelpers* deepening) {
    aroundTheSearch = searchHelpers;
    splitPoints = sharing;
    depthSchedule = deepening;
  }
  SearchHelpers* helpers() const { return aroundTheSearch; }
  NodeSharing* nodeSharing() const { return splitPoints; }
  DeepeningHelpers* deepeningHelpers() const { return depthSchedule; }

  // The caches the evaluation of this worker's positions goes through, weighing king safety
  // for the side to move at the root of its search.
  EvaluationCaches evaluationCaches() {
    if (!context) return {materials, pawns, builtInWeights(), White};
    return {materials, pawns, context->resources().weights(), context->request().sideToMove};
  }
  MaterialTable& materialTable() { return materials; }
  PawnTable& pawnTable() { return pawns; }
  // The network's accumulators along the lines this worker searches; untouched under the
  // classic evaluation.
  AccumulatorStacks& accumulators() { return accumulatorStacks; }
  // This worker's evaluation gains.
  GainTable& gains() { return gainTable; }

  // The nodes this worker made in the current search, wherever it made them (the root
  // position, its copies at split points, the lines it wrote to and read from the table); the
  // search's node count is their sum over the engine's workers.
  NodeCounter& nodes() { return nodeCount; }
  const NodeCounter& nodes() const { return nodeCount; }
  // Whether the worker's own count has reached the point at which it next sums the engine's
  // nodes against the "nodes" limit, and where the next such point is.
  bool nodeLimitCheckDue() const { return nodeCount.value() >= nodeLimitCheckpoint; }
  void checkNodeLimitAt(uint64_t ownNodes) { nodeLimitCheckpoint = ownNodes; }

  // The largest ply a PV node of the current search reached on this worker, its selective
  // depth: raised by the worker, read by the main thread for its "info" lines.
  void reachedPly(int ply) {
    if (ply > deepestPly.load(std::memory_order_relaxed))
      deepestPly.store(ply, std::memory_order_relaxed);
  }
  int selectiveDepth() const { return deepestPly.load(std::memory_order_relaxed); }

  // Only while the worker is idle. A launch: the node count and its first check of the "nodes"
  // limit start afresh. The start of the deepening: so do the selective depth and the gains,
  // as nothing learned survives from one search to the next.
  void startCounting() {
    nodeCount.reset();
    nodeLimitCheckpoint = 0;
  }
  void startSearch() {
    deepestPly.store(0, std::memory_order_relaxed);
    gainTable.clear();
  }

  // The split point this worker works at, as owner or as worker; null when none. Only the
  // worker itself moves it while it works; the threads layer sets it when it books the worker.
  SplitPoint* currentSplitPoint() const { return currentSplit.load(std::memory_order_relaxed); }
  void workAt(SplitPoint* splitPoint) {
    currentSplit.store(splitPoint, std::memory_order_relaxed);
  }
  // The split points this worker owns, used strictly as a stack: the newest live one is
  // ownedSplitPoint(ownedSplitPoints() - 1). The count changes under the threads layer's booking
  // locks and is read by others to decide whether this worker may help them.
  int ownedSplitPoints() const { return ownedSplitCount.load(std::memory_order_relaxed); }
  void ownSplitPoints(int count) { ownedSplitCount.store(count, std::memory_order_relaxed); }
  SplitPoint& ownedSplitPoint(int index) { return ownedSplits[index]; }
  const SplitPoint& ownedSplitPoint(int index) const { return ownedSplits[index]; }

 private:
  SplitPoint ownedSplits[MaxSplitPointsPerThread];
  // On cache lines of their own.
  alignas(CacheLineSize) GainTable gainTable;
  MaterialTable materials;
  PawnTable pawns;
  AccumulatorStacks accumulatorStacks;
  // Set when the worker is made, or through searchFor.
  SearchContext* context = nullptr;
  std::size_t number = 0;
  bool drivesTheSearch = false;
  // Written by the worker, read by the main thread.
  std::atomic<int> deepestPly{0};
  std::atomic<SplitPoint*> currentSplit{nullptr};
  std::atomic<int> ownedSplitCount{0};

  // They change at every node, so they keep off the cache line of the flags that every
  // splitting thread reads.
  alignas(CacheLineSize) NodeCounter nodeCount;
  // Its own business: only the worker itself reads and writes it.
  uint64_t nodeLimitCheckpoint = 0;

  // Set through searchFor or searchOn.
  RootState* root = nullptr;
  HistoryTable* historyTable = nullptr;
  // Set through shareSearchWith.
  SearchHelpers* aroundTheSearch = nullptr;
  NodeSharing* splitPoints = nullptr;
  DeepeningHelpers* depthSchedule = nullptr;
};

// Whether a split point on the chain from the worker's current split point upward has been
// refuted, so that everything the worker searches below it is wasted. Only the worker itself
// moves its current split point while it works, and every split point on the chain stays live
// until it has left.
inline bool cutoffAbove(const SearchWorker& worker) {
  for (const SplitPoint* sp = worker.currentSplitPoint(); sp;
       sp = sp->parentSplit)
    if (sp->cutoff.load(std::memory_order_relaxed)) return true;
  return false;
}
