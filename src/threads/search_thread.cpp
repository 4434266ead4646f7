#include "threads/search_thread.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

#include "threads/thread_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Has the system provide the pages of one of a worker's caches now, leaving the records as
// they are. The caches come from the allocator zeroed but without pages; run on the worker's
// own thread before its loop, this keeps the page faults out of its first searches, which
// would otherwise take one fault per fresh page of the tables they reach, and lets the system
// place the memory near that thread. Asking the system takes one call per cache where touching
// every page from here would fault each page in turn, and it may cover the
// neighbours of the array on its first and last page, which it leaves unchanged too.
template <typename Cache>
void provideCachePages(const Cache& cache) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(cache.slotOf(0)) & ~(pageSize - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(cache.slotOf(Cache::Size - 1) + 1) + pageSize - 1) &
      ~(pageSize - 1);
  // Only a hint: a page that cannot be had now is faulted in when first touched.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)cache;
#endif
}

}  // namespace

std::thread ThreadFactory::startThread(std::function<void()> loop, std::size_t) {
  try {
    return std::thread(std::move(loop));
  } catch (const std::system_error&) {
    return std::thread();
  }
}

bool SleepingThread::start(ThreadFactory& factory, std::function<void()> loop,
                           std::size_t threadNumber) {
  osThread = factory.startThread(std::move(loop), threadNumber);
  return osThread.joinable();
}

SleepingThread::~SleepingThread() { destroy(); }

void SleepingThread::rouse() {
  std::unique_lock<std::mutex> lock(threadLock);
  signalLocked(lock);
}

void SleepingThread::signalLocked(std::unique_lock<std::mutex>&) {
  wakeSignalled = true;
  wakeCondition.notify_all();
}

void SleepingThread::waitForWake(std::unique_lock<std::mutex>& lock) {
  wakeCondition.wait(lock, [this] { return wakeSignalled; });
  wakeSignalled = false;
}

void SleepingThread::waitForWake(std::unique_lock<std::mutex>& lock, int64_t milliseconds) {
  wakeCondition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                         [this] { return wakeSignalled; });
  wakeSignalled = false;
}

void SleepingThread::destroy() {
  if (!osThread.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(threadLock);
    exitRequested = true;
    signalLocked(lock);
  }
  osThread.join();
}

// Who shares its worker's search the pool decides once it has the thread. The main search
// thread starts unparked and parks itself at once; whoever waits for it to be idle therefore
// waits until its loop really runs, and no launch can come before the loop is listening.
SearchThread::SearchThread(RunLoop loop, std::size_t poolIndex, ThreadPool& pool)
    : searchWorker(pool.searchContext, poolIndex, loop == RunLoop::SearchDriver),
      runLoop(loop),
      pool(&pool),
      parked(loop != RunLoop::SearchDriver) {}

std::unique_ptr<SearchThread> SearchThread::create(RunLoop loop, std::size_t poolIndex,
                                                   ThreadPool& pool) {
  // Without memory for the caches the thread cannot be made either.
  std::unique_ptr<SearchThread> thread;
  try {
    thread = std::make_unique<SearchThread>(loop, poolIndex, pool);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  SearchThread* self = thread.get();
  const bool started = thread->start(
      pool.threadFactory(),
      [self] {
        provideCachePages(self->searchWorker.materialTable());
        provideCachePages(self->searchWorker.pawnTable());
        if (self->runLoop == RunLoop::SearchDriver) searchDriverLoop(*self);
        else workerLoop(*self, nullptr);
      },
      poolIndex);
  if (!started) return nullptr;
  return thread;
}

bool SearchThread::canHelp(const SearchThread& owner) const {
  // A parked or leaving thread is not listening for work; a busy one has some. The acquire
  // pairs with the release that ends a thread's work, so a booking always comes after
  // everything that work did to the thread's own fields.
  if (parked.load(std::memory_order_relaxed) || leaving() || busy.load(std::memory_order_acquire))
    return false;
  const int owned = searchWorker.ownedSplitPoints();
  if (owned == 0) return true;
  // Waiting at its own split point, the thread helps only inside its own subtree: `owner` must
  // still be working at that split point. Helping elsewhere could make two threads' split
  // points wait for each other.
  const SplitPoint& newest = searchWorker.ownedSplitPoint(owned - 1);
  return (newest.workerMask.load(std::memory_order_relaxed) & owner.maskBit()) != 0;
}

void SearchThread::unpark(bool rouse) {
  std::unique_lock<std::mutex> lock = lockThread();
  parked = false;
  if (rouse) signalLocked(lock);
}

void SearchThread::park() {
  std::unique_lock<std::mutex> lock = lockThread();
  parked = true;
}

void SearchThread::awaitParked(std::condition_variable& parkedSignal) {
  std::unique_lock<std::mutex> lock = lockThread();
  parkedSignal.wait(lock, [this] { return parked.load(std::memory_order_relaxed); });
}

std::unique_ptr<TimerThread> TimerThread::create(ThreadPool& pool) {
  auto timer = std::make_unique<TimerThread>();
  TimerThread* self = timer.get();
  // Made before the pool has entries, the timer counts as thread number 0.
  if (!timer->start(pool.threadFactory(), [self, &pool] { clockLoop(*self, pool); }, 0))
    return nullptr;
  return timer;
}

void TimerThread::setInterval(int milliseconds) {
  std::unique_lock<std::mutex> lock = lockThread();
  interval = milliseconds;
  signalLocked(lock);
}
