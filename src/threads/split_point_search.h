// Threads that share nodes: a node deep enough, with a thread free to join, hands its remaining
// moves to a split point, and every booked thread takes moves from it until none is left or the
// node is refuted. The booking runs under the split point's lock, then the pool's.
#pragma once

#include "board/types.h"
#include "threads/parallel_strategy.h"

class ThreadPool;

class SplitPointSearch : public ParallelStrategy {
 public:
  explicit SplitPointSearch(ThreadPool& pool) : pool(pool) {}

  void startHelpers(int timerInterval) override;
  void stopHelpers() override;
  bool splitAvailable(const SearchWorker& owner, Depth depth) const override;
  bool shareMoves(SearchWorker& owner, SplitPoint& splitPoint) override;
  int nextDepth(SearchWorker&, int completed) override { return completed + 1; }
  // Every thread works on the main thread's tree: its answer is the search's.
  const RootState* betterAnswer() const override { return nullptr; }
  // One booked thread's work at its current split point, owner or worker: searches moves of
  // the node until none is left or the node is done, leaves the split point and, as the last
  // worker out, wakes a sleeping owner.
  void work(SearchThread& thread) override;

  // Whether some search thread could join a split point of `owner` now. Read without a lock;
  // a split re-checks under the pool's lock.
  bool anyWorkerFree(const SearchThread& owner) const;

 private:
  ThreadPool& pool;
};
