// Threads that share nodes: a node deep enough, with a thread free to join, hands its remaining
// moves to a split point, and every booked thread takes moves from it until none is left or the
// node is refuted. The booking runs under the split point's lock, then the booking lock.
#pragma once

#include <mutex>

#include "board/types.h"
#include "search/parallel_search.h"

class SearchThread;
class ThreadPool;

class SplitPointSearch : public NodeSharing {
 public:
  explicit SplitPointSearch(ThreadPool& pool) : pool(pool) {}

  bool splitAvailable(const SearchWorker& owner, Depth depth) const override;
  bool shareMoves(SearchWorker& owner, SplitPoint& splitPoint) override;
  // A booked thread's work at its current split point, owner or worker: searches moves of the
  // node until none is left or the node is done, leaves the split point and, as the last
  // worker out, wakes a sleeping owner.
  void join(SearchThread& thread);

  // Whether some search thread could join a split point of `owner` now. Read without a lock;
  // a split re-checks under the booking lock.
  bool anyWorkerFree(const SearchThread& owner) const;

 private:
  ThreadPool& pool;
  // Guards the booking of threads for split points: which thread works where, and how many
  // split points each owns. Taken after a split point's lock and before any thread's lock.
  std::mutex bookingLock;
};
