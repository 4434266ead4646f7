// The engine's own threads: the search threads, each holding one search worker (everything a
// search thread does not share, search/search_worker.h) and running it on an operating-system
// thread of its own, and the timer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "search/search_worker.h"

class ThreadPool;

// Starts the engine's operating-system threads. A pool uses the system's own unless its owner
// hands it another, for instance one that refuses chosen threads as a system short of
// resources would.
class ThreadFactory {
 public:
  virtual ~ThreadFactory() = default;
  // A thread running `loop`, the pool's thread number `threadNumber` (the timer and the main
  // search thread are both number 0); one that is not joinable when none can be had.
  virtual std::thread startThread(std::function<void()> loop, std::size_t threadNumber);
};

// The sleep protocol every engine thread follows: one lock, and an auto-reset wake event made of
// a condition variable and a latched flag. A signal sent while nobody waits stays pending for
// the next wait, so a wake-up sent between a thread's last test and its wait is never lost.
// Every wait runs under `threadLock` and re-tests its own condition afterwards: a wake-up only
// says "look again".
class SleepingThread {
 public:
  SleepingThread() = default;
  SleepingThread(const SleepingThread&) = delete;
  SleepingThread& operator=(const SleepingThread&) = delete;
  // Ends the operating-system thread, if one runs, before the object goes.
  virtual ~SleepingThread();

  // Signals the wake event under the thread's lock.
  void rouse();
  // The same with `threadLock` already held through `lock`.
  void signalLocked(std::unique_lock<std::mutex>& lock);

  // With `threadLock` held through `lock`: waits until the event is signalled, or, with a
  // time-out, until that many milliseconds have passed. Either way the event is reset.
  void waitForWake(std::unique_lock<std::mutex>& lock);
  void waitForWake(std::unique_lock<std::mutex>& lock, int64_t milliseconds);

  // Tells the thread to leave its loop, rouses it and joins it. Safe to call twice.
  void destroy();

  // The thread's lock, held for every wait and for every change of what the thread waits for.
  std::unique_lock<std::mutex> lockThread() { return std::unique_lock<std::mutex>(threadLock); }
  // Whether the thread has been told to leave its loop.
  bool leaving() const { return exitRequested.load(); }

 protected:
  // Starts the operating-system thread on `loop` through `factory`; false when it is refused
  // (then nothing runs). Reporting the refusal is the owner's business.
  bool start(ThreadFactory& factory, std::function<void()> loop, std::size_t threadNumber);

 private:
  std::mutex threadLock;
  // Set once, by destroy.
  std::atomic<bool> exitRequested{false};
  std::condition_variable wakeCondition;
  bool wakeSignalled = false;  // the event's latch, under threadLock
  std::thread osThread;
};

// Which loop a search thread runs: the main search thread drives every search from "go" to
// "bestmove"; the others do the work the pool books them for, at split points or on roots of
// their own.
enum class RunLoop { SearchDriver, Worker };

class SearchThread : public SleepingThread {
 public:
  // Thread number `poolIndex` of `pool`, running `loop` once started; create starts it.
  SearchThread(RunLoop loop, std::size_t poolIndex, ThreadPool& pool);
  // The thread is joined before its worker goes.
  ~SearchThread() override { destroy(); }

  // A search thread with its operating-system thread running `loop`. `poolIndex` is the
  // number of threads the pool held before this one. Null when the system gives no thread, or
  // no memory for the thread's caches.
  static std::unique_ptr<SearchThread> create(RunLoop loop, std::size_t poolIndex,
                                              ThreadPool& pool);

  // What this thread searches with: everything of the search that no other thread writes.
  SearchWorker& worker() { return searchWorker; }
  const SearchWorker& worker() const { return searchWorker; }

  // Whether this thread may join a split point that `owner` opens: never while it has work,
  // is parked or is leaving; always when it owns no split point; otherwise only inside its own
  // subtree, that is when `owner` works at this thread's newest split point.
  bool canHelp(const SearchThread& owner) const;

  // The bit of this thread in the worker masks of split points: its worker's index.
  uint64_t maskBit() const { return uint64_t(1) << searchWorker.index(); }

  // Whether the thread has work (a search, or a split point to join) and whether it must
  // sleep (idle search threads between searches).
  bool hasWork() const { return busy.load(std::memory_order_relaxed); }
  bool isParked() const { return parked.load(std::memory_order_acquire); }

  // Bookings, made under the booker's locks: work for the thread (its own deepening loop),
  // or its share of `splitPoint`, which its worker then works at.
  void book() { busy.store(true, std::memory_order_relaxed); }
  void bookAt(SplitPoint& splitPoint) {
    searchWorker.workAt(&splitPoint);
    busy.store(true, std::memory_order_relaxed);
  }
  // The booked work is done. Released, so that whoever books the thread next sees everything
  // the work did first.
  void finishWork() { busy.store(false, std::memory_order_release); }

  // Under the thread's lock: it may run (and is roused to look at its flags when `rouse`),
  // or it must sleep.
  void unpark(bool rouse);
  void park();
  // Returns once the thread is parked; `parkedSignal` is signalled, under the thread's lock,
  // whenever it parks.
  void awaitParked(std::condition_variable& parkedSignal);

 private:
  friend void searchDriverLoop(SearchThread& thread);
  friend void workerLoop(SearchThread& thread, SplitPoint* waitingFor);

  SearchWorker searchWorker;
  const RunLoop runLoop;
  // The pool this thread belongs to.
  ThreadPool* const pool;
  std::atomic<bool> busy{false};
  std::atomic<bool> parked{true};
};

// The timer wakes every `interval` milliseconds while a search runs and stops the search when
// its time is spent. An interval of 0 means no search is timed: it sleeps until roused.
class TimerThread : public SleepingThread {
 public:
  // The timer of `pool`'s searches with its operating-system thread running; null when the
  // system gives no thread.
  static std::unique_ptr<TimerThread> create(ThreadPool& pool);
  ~TimerThread() override { destroy(); }

  // Sets the interval, in milliseconds, under the timer's lock, and rouses the timer to take
  // it. Called by the main search thread around every search.
  void setInterval(int milliseconds);

 private:
  friend void clockLoop(TimerThread& timer, ThreadPool& pool);

  // Under the timer's lock.
  int interval = 0;
};
