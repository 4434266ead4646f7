#include "threads/thread_pool.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "search/search.h"
#include "search/search_entry.h"
#include "search/search_limits.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/split_point.h"
#include "search/stop_control.h"
#include "search/time_manager.h"

namespace {

// How long an idle search thread watches its flags before it sleeps on its wake event, and
// how many spin rounds go between two looks at the clock.
constexpr std::chrono::microseconds IdleSpinTime{1000};
constexpr unsigned IdleSpinClockRounds = 64;

// Tells the processor that this is a spin-wait loop: it saves power and frees the core's
// shared resources for a sibling hardware thread. Elsewhere (WebAssembly has no such hint) the
// loop just spins.
inline void processorPause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Runs under the timer's lock and only while a search is timed (a non-zero interval), so that
// no check of one search can reach the next. A ponder search runs on the opponent's time.
void clockCheck(SearchContext& searchContext) {
  StopControl& stop = searchContext.stop();
  if (stop.pondering() || stop.stopped()) return;
  const bool onFirstRootMove = stop.onFirstRootMove();
  const SearchLimits& limits = searchContext.request().limits;
  if (searchContext.time().mustStopNow(limits, searchContext.elapsed(), onFirstRootMove,
                                     stop.failedLow()))
    stop.limitReached();
}

// Spins until the idle `thread` is booked, parked or told to leave, or `splitDone` holds, or
// IdleSpinTime has passed, whichever comes first. The clock is read only every few rounds.
template <typename Done>
void spinWhileIdle(const SearchThread& thread, const Done& splitDone) {
  const auto start = std::chrono::steady_clock::now();
  for (unsigned round = 1;; ++round) {
    if (thread.hasWork() || thread.isParked() || thread.leaving() || splitDone())
      return;
    processorPause();
    if (round % IdleSpinClockRounds == 0 &&
        std::chrono::steady_clock::now() - start >= IdleSpinTime)
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The three loops

void searchDriverLoop(SearchThread& thread) {
  for (;;) {
    // 1. Idle: say so, under the lock the waiting command loop re-tests it under.
    std::unique_lock<std::mutex> lock = thread.lockThread();
    thread.parked = true;
    thread.busy = false;
    thread.pool->searchDone.notify_all();

    // 2. Sleep until a launch unparks the thread or the pool ends it.
    while (!thread.leaving() && thread.parked) thread.waitForWake(lock);
    if (thread.leaving()) return;

    // 3. One search, from its launch to its "bestmove".
    thread.busy = true;
    lock.unlock();
    runSearch(thread.searchWorker, thread.pool->root, thread.pool->searchContext.request());
  }
}

void workerLoop(SearchThread& thread, SplitPoint* waitingFor) {
  // An owner's split point is done once all its workers have left.
  auto splitDone = [waitingFor] {
    return waitingFor && waitingFor->workerMask.load(std::memory_order_relaxed) == 0;
  };
  // Parked, leaving, or idle where idle threads sleep: nothing to do but wait (or leave).
  auto mustWait = [&thread] {
    return thread.parked || thread.leaving() ||
           (!thread.busy.load(std::memory_order_relaxed) && thread.pool->useSleepingThreads());
  };

  for (;;) {
    // 1. The owner's workers have all left.
    if (splitDone()) return;

    // 2. Idle during a search: watch the flags for a moment before sleeping. Most bookings,
    //    and most last workers leaving an owner's split point, come within it, and a thread
    //    that is still awake needs no wake-up through the system, which costs the booker as
    //    much as the sleeper.
    if (!thread.parked && !thread.busy.load(std::memory_order_relaxed) &&
        thread.pool->useSleepingThreads())
      spinWhileIdle(thread, splitDone);

    // 3. Sleep while there is nothing to do. Every booking and every last worker leaving
    //    signals under the thread's lock, so nothing is missed between the test and the wait.
    //    Without sleeping threads an idle thread spins round this loop.
    while (mustWait()) {
      if (thread.leaving()) return;
      std::unique_lock<std::mutex> lock = thread.lockThread();
      if (splitDone()) break;
      if (thread.parked || !thread.busy.load(std::memory_order_relaxed)) thread.waitForWake(lock);
    }

    // 4. Booked: work at the split point. A spinning thread offers its processor to any
    //    other ready thread each round, so that spinning never starves the working threads
    //    of a machine with fewer cores than search threads.
    if (thread.busy.load(std::memory_order_relaxed)) thread.pool->doBookedWork(thread);
    else std::this_thread::yield();
  }
}

void clockLoop(TimerThread& timer, ThreadPool& pool) {
  SearchContext& searchContext = pool.searchContext;
  std::unique_lock<std::mutex> lock = timer.lockThread();
  while (!timer.leaving()) {
    // 1. No timed search: sleep until the next one sets an interval.
    if (timer.interval == 0) {
      timer.waitForWake(lock);
      continue;
    }

    // 2. Wake at the interval, or sooner when a rule's moment comes first, so that each rule
    //    is kept to the millisecond rather than to the interval. While pondering no rule
    //    applies ("ponderhit" rouses the timer to look again); once the stop is out only the
    //    interval counts.
    int64_t wait = timer.interval;
    if (!searchContext.stop().stopped() && !searchContext.stop().pondering())
      wait = searchContext.time().nextDeadline(searchContext.request().limits,
                                             searchContext.elapsed(), timer.interval);
    if (wait > 0) timer.waitForWake(lock, wait);

    // 3. The search may have ended while the timer slept; then its interval is 0 again.
    if (!timer.leaving() && timer.interval != 0) clockCheck(searchContext);
  }
}

// ---------------------------------------------------------------------------------------------
// The pool

std::optional<std::size_t> ThreadPool::init(const ThreadSettings& settings) {
  if (mainSearchThread) return std::nullopt;
  // The timer and the main search thread are both number 0: the first made in the pool.
  timerThread = TimerThread::create(*this);
  if (!timerThread) return 0;
  std::unique_ptr<SearchThread> main = SearchThread::create(RunLoop::SearchDriver, 0, *this);
  if (!main) return 0;
  mainSearchThread = main.get();
  threads.push_back(std::move(main));
  const std::optional<std::size_t> refused = applyThreadSettings(settings);
  awaitIdle();
  return refused;
}

void ThreadPool::exit() {
  while (!threads.empty()) {
    threads.front()->destroy();
    threads.erase(threads.begin());
  }
  mainSearchThread = nullptr;
  if (timerThread) timerThread->destroy();
  timerThread.reset();
}

std::optional<std::size_t> ThreadPool::applyThreadSettings(const ThreadSettings& settings) {
  parallelMode = settings.mode;
  threadsPerSplit = settings.maxThreadsPerSplitPoint;
  splitDepth = settings.minimumSplitDepth * OnePly;
  sleepingThreads = settings.sleepingThreads;

  const std::size_t wanted = std::size_t(std::max(1, settings.threads));
  std::optional<std::size_t> refused;
  while (threads.size() < wanted) {
    std::unique_ptr<SearchThread> thread =
        SearchThread::create(RunLoop::Worker, threads.size(), *this);
    if (!thread) {
      refused = threads.size();
      break;
    }
    threads.push_back(std::move(thread));
  }
  while (threads.size() > wanted) {
    threads.back()->destroy();
    threads.pop_back();
  }
  // Who shares each worker's search. The main thread wakes and parks the helpers around it.
  // Under a shared table every thread deepens on a root of its own beside the others and no
  // node is shared; with split points any node may be, and every worker searches the engine's
  // own root with its history.
  const bool tableOnly = parallelMode == ParallelMode::SharedTable;
  for (const auto& thread : threads) {
    SearchWorker& worker = thread->worker();
    worker.searchFor(searchContext);
    worker.shareSearchWith(worker.isMainThread() ? this : nullptr,
                           tableOnly ? nullptr : &splitPoints, tableOnly ? &sharedTable : nullptr);
  }
  return refused;
}

SearchThread* ThreadPool::memberOf(const SearchWorker& worker) const {
  // Every worker of the pool is held by the search thread at its own index; a worker of no
  // thread of the pool (a test's) finds another there, or nothing.
  if (worker.index() >= threads.size()) return nullptr;
  SearchThread* const thread = threads[worker.index()].get();
  return &thread->worker() == &worker ? thread : nullptr;
}

bool ThreadPool::searching() const {
  return mainSearchThread && !mainSearchThread->isParked();
}

void ThreadPool::awaitIdle() {
  if (!mainSearchThread) return;
  mainSearchThread->awaitParked(searchDone);
}

void ThreadPool::stopSearch() {
  // A search held for its release answers now too.
  searchContext.stop().stop();
  awaitIdle();
}

void ThreadPool::ponderhit() {
  searchContext.stop().ponderhit();
  // The clock rules apply from now on: the timer looks at once instead of at its next interval.
  if (timerThread) timerThread->rouse();
}

void ThreadPool::runWhenIdle(std::function<void()> action) {
  // An interface changes options right after "bestmove", while the main search thread may still
  // be on its way to park: that search needs nobody to end, so it is waited for, and the action
  // runs now rather than inside the next "go". A search still thinking or holding its answer
  // gets the action once it is over.
  if (searching() && searchContext.stop().answered()) awaitIdle();
  if (searching()) deferredActions.push_back(std::move(action));
  else action();
}

void ThreadPool::runDeferredActions() {
  // Only the command loop launches searches, and it is the caller, so an idle pool stays idle
  // while the actions run.
  if (searching() || deferredActions.empty()) return;
  std::vector<std::function<void()>> actions;
  actions.swap(deferredActions);
  for (auto& action : actions) action();
}

void ThreadPool::launchSearch(const Position& position, SearchRequest request) {
  assert(!searching());
  // 1. The clock starts for the request; the stop control starts afresh for this search's
  //    words.
  const SearchLimits& limits = request.limits;
  searchContext.stop().start(limits.ponder != 0, limits.infinite != 0);
  // A negative node limit is spent before the first node: the search must not take it for
  // "no limit".
  if (limits.nodes < 0) searchContext.stop().limitReached();
  searchContext.beginSearch(std::move(request));

  // 2. The search's own copies of the position and of every earlier record it links back to,
  //    set-up record included: the caller may change or free its own while the search looks
  //    back through them for repetitions.
  root = position;
  rootHistory.clear();
  for (const UndoInfo* record = position.undoInfo()->prior; record; record = record->prior)
    rootHistory.push_back(*record);
  for (std::size_t i = 0; i + 1 < rootHistory.size(); ++i)
    rootHistory[i].prior = &rootHistory[i + 1];
  root.relinkHistory(rootHistory.empty() ? nullptr : rootHistory.data());

  // Every thread is idle: their node counts start afresh, and so does their first check of
  // the "nodes" limit.
  for (const auto& thread : threads) thread->worker().startCounting();

  // 3. Off it goes.
  mainSearchThread->unpark(true);
}

int ThreadPool::selectiveDepth() const {
  int deepest = 0;
  for (const auto& thread : threads)
    deepest = std::max(deepest, thread->worker().selectiveDepth());
  return deepest;
}

uint64_t ThreadPool::nodesSearched() const {
  uint64_t total = 0;
  for (const auto& thread : threads) total += thread->worker().nodes().value();
  return total;
}

void ThreadPool::setTimerInterval(int milliseconds) {
  if (!timerThread) return;
  timerThread->setInterval(milliseconds);
}

void ThreadPool::startHelpers(int timerInterval) {
  const bool tableOnly = parallelMode == ParallelMode::SharedTable;
  if (tableOnly) sharedTable.startHelpers(root, searchContext.root().moves);
  wakeHelpers(timerInterval, tableOnly);
}

void ThreadPool::stopHelpers() {
  if (parallelMode == ParallelMode::SharedTable) sharedTable.stopHelpers(searchContext.stop());
  parkHelpers();
}

void ThreadPool::doBookedWork(SearchThread& helper) {
  // The mode stays put while a search runs, so a helper is booked only for what it names.
  if (parallelMode == ParallelMode::SharedTable) sharedTable.deepen(helper);
  else splitPoints.join(helper);
}

void ThreadPool::wakeHelpers(int timerInterval, bool rouseEveryThread) {
  for (const auto& thread : threads) {
    // Nothing learned survives from one search to the next. The helpers are parked, so their
    // tables are still.
    thread->worker().startSearch();
    // Without sleeping threads an idle helper spins on its flags, so it must be awake; a
    // helper that already has its work must start on it.
    if (thread.get() != mainSearchThread)
      thread->unpark(rouseEveryThread || !useSleepingThreads());
  }
  setTimerInterval(timerInterval);
}

void ThreadPool::parkHelpers() {
  setTimerInterval(0);
  for (std::size_t i = 1; i < threads.size(); ++i) threads[i]->park();
}
