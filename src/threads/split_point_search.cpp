#include "threads/split_point_search.h"

#include <cstdint>
#include <mutex>

#include "search/search.h"
#include "search/split_point.h"
#include "threads/search_thread.h"
#include "threads/thread_pool.h"

bool SplitPointSearch::anyWorkerFree(const SearchThread& owner) const {
  for (std::size_t i = 0; i < pool.size(); ++i)
    if (pool.thread(i).canHelp(owner)) return true;
  return false;
}

bool SplitPointSearch::splitAvailable(const SearchWorker& owner, Depth depth) const {
  if (depth < pool.minimumSplitDepth() || pool.size() < 2) return false;
  const SearchThread* thread = pool.memberOf(owner);
  return thread && anyWorkerFree(*thread);
}

bool SplitPointSearch::shareMoves(SearchWorker& ownerWorker, SplitPoint& splitPoint) {
  SearchThread* const member = pool.memberOf(ownerWorker);
  if (!member) return false;
  SearchThread& owner = *member;
  const int owned = ownerWorker.ownedSplitPoints();

  // 1. Book the free threads, up to the limit per split point, under the booking lock so that
  //    no other split takes them meanwhile. A booked thread reads its split point under the
  //    same lock, and takes the split point's lock before it touches anything shared.
  int booked = 0;
  // A thread's bit in the worker mask bounds the pool, and so the threads one split can book.
  SearchThread* bookedThreads[64];
  {
    std::lock_guard<std::mutex> splitGuard(splitPoint.lock);
    std::lock_guard<std::mutex> bookingGuard(bookingLock);
    const int limit = pool.maxThreadsPerSplitPoint();
    for (std::size_t i = 0; i < pool.size() && 1 + booked < limit; ++i) {
      SearchThread& helper = pool.searchThread(i);
      if (&helper == &owner || !helper.canHelp(owner)) continue;
      helper.bookAt(splitPoint);
      bookedThreads[booked++] = &helper;
    }
    // Nobody came: the node's loop goes on with its selector untouched.
    if (booked == 0) return false;
    uint64_t mask = owner.maskBit();
    for (int i = 0; i < booked; ++i) mask |= bookedThreads[i]->maskBit();
    splitPoint.workerMask.store(mask, std::memory_order_relaxed);
    ownerWorker.workAt(&splitPoint);
    ownerWorker.ownSplitPoints(owned + 1);
  }

  // 2. Wake the booked threads that sleep. Their flags are set, so this needs neither of the
  //    locks above: a thread that tests its flags before the signal sleeps and is woken by
  //    it, one that tests them after sees the booking, and a signal nobody waits for stays
  //    latched for one harmless extra look.
  if (pool.useSleepingThreads())
    for (int i = 0; i < booked; ++i) bookedThreads[i]->rouse();

  // 3. The owner works at its own node like any worker, and while it waits for the others it
  //    may help them below it. It comes back once every thread has left.
  workerLoop(owner, &splitPoint);

  // 4. Collect, under the same locks as the booking, so that the owner's split point and its
  //    count change together for anyone deciding whether the owner may help.
  std::lock_guard<std::mutex> splitGuard(splitPoint.lock);
  std::lock_guard<std::mutex> bookingGuard(bookingLock);
  owner.book();
  ownerWorker.ownSplitPoints(owned);
  ownerWorker.workAt(splitPoint.parentSplit);
  return true;
}

void SplitPointSearch::join(SearchThread& thread) {
  SearchWorker& worker = thread.worker();
  // 1. The split point this thread was booked for, written under the booking lock.
  SplitPoint* splitPoint;
  {
    std::lock_guard<std::mutex> bookingGuard(bookingLock);
    splitPoint = worker.currentSplitPoint();
  }

  // 2. The node's moves, shared with the others there.
  searchAtSplitPoint(worker, *splitPoint);

  // 3. Leave, under the split point's lock, so that the owner collects only after every
  //    worker is out. The nodes made here are already in this thread's own count.
  SearchWorker* const owner = splitPoint->owner;
  uint64_t remaining;
  {
    std::lock_guard<std::mutex> splitGuard(splitPoint->lock);
    worker.workAt(nullptr);
    remaining = splitPoint->workerMask.fetch_and(~thread.maskBit(), std::memory_order_relaxed) &
                ~thread.maskBit();
    thread.finishWork();
  }

  // 4. The last one out wakes an owner that sleeps while it waits.
  if (remaining == 0 && owner != &worker && pool.useSleepingThreads())
    pool.searchThread(owner->index()).rouse();
}
