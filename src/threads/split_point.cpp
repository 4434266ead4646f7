#include "threads/split_point.h"

#include <algorithm>

#include "board/position.h"
#include "search/search_state.h"
#include "threads/search_thread.h"
#include "threads/thread_pool.h"

bool splitAvailable(const SearchThread* thread, Depth depth) {
  if (!thread || !thread->pool) return false;
  const ThreadPool& pool = *thread->pool;
  return depth >= pool.minimumSplitDepth() && pool.size() > 1 && pool.isMember(*thread) &&
         pool.anyWorkerFree(*thread);
}

bool cutoffAbove(const SearchThread* thread) {
  if (!thread) return false;
  // Only the thread itself moves its current split point while it works, and every split
  // point on the chain stays live until this thread has left it.
  for (const SplitPoint* sp = thread->currentSplit.load(std::memory_order_relaxed); sp;
       sp = sp->parentSplit)
    if (sp->cutoff.load(std::memory_order_relaxed)) return true;
  return false;
}

template <NodeKind Kind>
Value split(Position& position, SearchStackEntry* entry, Value alpha, Value beta, Value bestValue,
            Move& bestMove, Depth depth, Move threatMove, int moveCount, MoveSelector& selector) {
  SearchThread& owner = *position.owner();
  ThreadPool& pool = *owner.pool;

  // 1. A thread with all its split points live searches on alone.
  const int owned = owner.ownedSplitCount.load(std::memory_order_relaxed);
  if (owned >= SearchThread::MaxSplitPointsPerThread) return bestValue;

  // 2. The node, published in the next free split point. No other thread looks at it before it
  //    is booked below, and every thread that worked at this entry before has left it.
  SplitPoint& sp = owner.ownedSplits[owned];
  sp.position = &position;
  sp.stackEntry = entry;
  sp.depth = depth;
  sp.beta = beta;
  sp.nodeKind = Kind;
  sp.owner = &owner;
  sp.threatMove = threatMove;
  sp.selector = &selector;
  sp.parentSplit = owner.currentSplit.load(std::memory_order_relaxed);
  sp.workerMask.store(owner.maskBit(), std::memory_order_relaxed);
  sp.alpha.store(alpha, std::memory_order_relaxed);
  sp.bestValue = bestValue;
  sp.bestMove = bestMove;
  sp.moveCount = moveCount;
  sp.cutoff.store(false, std::memory_order_relaxed);

  // 3. Book the free threads, up to the limit per split point, under the pool's lock so that
  //    no other split takes them meanwhile. A booked thread reads its split point under the
  //    same lock, and takes the split point's lock before it touches anything shared.
  int booked = 0;
  // A thread's bit in the worker mask bounds the pool, and so the threads one split can book.
  SearchThread* bookedThreads[64];
  {
    std::lock_guard<std::mutex> splitGuard(sp.lock);
    std::lock_guard<std::mutex> poolGuard(pool.poolLock);
    const int limit = pool.maxThreadsPerSplitPoint();
    for (std::size_t i = 0; i < pool.size() && 1 + booked < limit; ++i) {
      SearchThread& worker = pool.thread(i);
      if (&worker == &owner || !worker.canHelp(owner)) continue;
      sp.workerMask.fetch_or(worker.maskBit(), std::memory_order_relaxed);
      worker.currentSplit.store(&sp, std::memory_order_relaxed);
      worker.busy.store(true, std::memory_order_relaxed);
      bookedThreads[booked++] = &worker;
    }
    // Nobody came: the node's loop goes on with its selector untouched.
    if (booked == 0) {
      sp.workerMask.store(0, std::memory_order_relaxed);
      return bestValue;
    }
    owner.currentSplit.store(&sp, std::memory_order_relaxed);
    owner.ownedSplitCount.store(owned + 1, std::memory_order_relaxed);
  }

  // 4. Wake the booked threads that sleep. Their flags are set, so this needs neither of the
  //    locks above: a thread that tests its flags before the signal sleeps and is woken by
  //    it, one that tests them after sees the booking, and a signal nobody waits for stays
  //    latched for one harmless extra look.
  if (pool.useSleepingThreads())
    for (int i = 0; i < booked; ++i) bookedThreads[i]->rouse();

  // 5. The owner works at its own node like any worker, and while it waits for the others it
  //    may help them below it. It comes back once every thread has left.
  workerLoop(owner, &sp);

  // 6. Collect, under the same locks as the booking, so that the owner's split point and its
  //    count change together for anyone deciding whether the owner may help.
  std::lock_guard<std::mutex> splitGuard(sp.lock);
  std::lock_guard<std::mutex> poolGuard(pool.poolLock);
  owner.busy.store(true, std::memory_order_relaxed);
  owner.ownedSplitCount.store(owned, std::memory_order_relaxed);
  owner.currentSplit.store(sp.parentSplit, std::memory_order_relaxed);
  bestMove = sp.bestMove;
  return sp.bestValue;
}

template Value split<RootNode>(Position&, SearchStackEntry*, Value, Value, Value, Move&, Depth,
                               Move, int, MoveSelector&);
template Value split<PvNode>(Position&, SearchStackEntry*, Value, Value, Value, Move&, Depth,
                             Move, int, MoveSelector&);
template Value split<NonPvNode>(Position&, SearchStackEntry*, Value, Value, Value, Move&, Depth,
                                Move, int, MoveSelector&);

void workAtSplitPoint(SearchThread& thread) {
  // 1. The split point this thread was booked for, written under the pool's lock.
  SplitPoint* sp;
  {
    std::lock_guard<std::mutex> poolGuard(thread.pool->poolLock);
    sp = thread.currentSplit.load(std::memory_order_relaxed);
  }

  // 2. Own copies: the position, evaluated with this thread's caches, and a whole search stack
  //    with the node's entry, its parent's and its two children's at the node's own ply, so
  //    that the subtree below has every entry it may reach.
  Position position(*sp->position);
  position.setOwner(&thread);
  SearchStackEntry stack[SearchStackSize] = {};
  const int ply = sp->stackEntry->ply;
  std::copy(sp->stackEntry - 1, sp->stackEntry + 3, stack + ply - 1);
  SearchStackEntry* const entry = stack + ply;
  entry->activeSplit = sp;

  // 3. The node's moves, shared with the others there.
  std::unique_lock<std::mutex> lock(sp->lock);
  searchAtSplitPoint(*sp, position, entry, lock);

  // 4. Leave. The nodes made here are already in this thread's own count.
  thread.currentSplit.store(nullptr, std::memory_order_relaxed);
  const uint64_t remaining =
      sp->workerMask.fetch_and(~thread.maskBit(), std::memory_order_relaxed) & ~thread.maskBit();
  // Released, so that whoever books this thread next sees everything it did here first.
  thread.busy.store(false, std::memory_order_release);

  // 5. The last one out wakes an owner that sleeps while it waits.
  if (remaining == 0 && sp->owner != &thread && thread.pool->useSleepingThreads())
    sp->owner->rouse();
}
