#include "threads/search_thread.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <new>

#include "threads/thread_pool.h"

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

void SleepingThread::creationFailed(std::size_t threadNumber) {
  // Destructors are skipped on purpose: they would join threads that are still running.
  std::cout.flush();
  std::cerr << "Failed to create thread number " << threadNumber << std::endl;
  std::_Exit(EXIT_FAILURE);
}

std::unique_ptr<SearchThread> SearchThread::create(RunLoop loop, std::size_t poolIndex) {
  // Without memory for the caches the thread cannot be made either: the same message.
  std::unique_ptr<SearchThread> thread;
  try {
    thread = std::make_unique<SearchThread>();
  } catch (const std::bad_alloc&) {
    creationFailed(poolIndex);
  }
  thread->poolIndex = poolIndex;
  thread->runLoop = loop;
  // The main search thread starts unparked and parks itself at once; whoever waits for it to be
  // idle therefore waits until its loop really runs, and no launch can come before the loop
  // is listening.
  thread->parked = loop != RunLoop::SearchDriver;
  SearchThread* self = thread.get();
  thread->start(
      [self] {
        if (self->runLoop == RunLoop::SearchDriver) searchDriverLoop(*self);
        else workerLoop(*self);
      },
      poolIndex);
  return thread;
}

bool SearchThread::canHelp(const SearchThread& owner) const {
  if (busy.load(std::memory_order_relaxed)) return false;
  if (ownedSplitCount.load(std::memory_order_relaxed) == 0) return true;
  // A thread waiting at its own split point helps only inside its own subtree: `owner` must be
  // one of the workers of its topmost split point. That test needs the split points, which no
  // thread owns yet.
  (void)owner;
  return false;
}

std::unique_ptr<TimerThread> TimerThread::create() {
  auto timer = std::make_unique<TimerThread>();
  TimerThread* self = timer.get();
  // Made before the pool has entries, the timer counts as thread number 0.
  timer->start([self] { clockLoop(*self); }, 0);
  return timer;
}
