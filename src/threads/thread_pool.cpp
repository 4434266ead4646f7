#include "threads/thread_pool.h"

#include <algorithm>
#include <thread>

#include "movegen/movegen.h"
#include "search/search_entry.h"
#include "search/search_limits.h"
#include "search/search_state.h"
#include "search/time_manager.h"
// The thread options are read by name, like every other setting.
#include "uci/options.h"

ThreadPool Threads;

namespace {

// The timer stops the search once the clock says so. Runs under the timer's lock and only while
// a search is timed (a non-zero interval), so that no check of one search can reach the next.
void clockCheck() {
  // 1. A ponder search runs on the opponent's time.
  if (Limits.ponder.load(std::memory_order_relaxed)) return;

  // 2. Still on the first root move with the optimum spent, and no fail-low that would justify
  //    more: the first move will not be refuted in time. Or the hard limit is near.
  const int64_t elapsed = elapsedSinceSearchStart();
  const bool stillAtFirstMove = Signals.firstRootMoveActive && !Signals.rootFailedLow &&
                                elapsed > SearchTime.availableTime();
  const bool noMoreTime = elapsed > int64_t(SearchTime.maximumTime()) - 10;

  // 3. Only a clock-governed search obeys the budgets; a fixed move time is exact.
  if ((Limits.usesTimeManagement() && (stillAtFirstMove || noMoreTime)) ||
      (Limits.moveTime != 0 && elapsed >= Limits.moveTime))
    Signals.stopRequested = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The three loops

void searchDriverLoop(SearchThread& thread) {
  for (;;) {
    // 1. Idle: say so, under the lock the waiting command loop re-tests it under.
    std::unique_lock<std::mutex> lock(thread.threadLock);
    thread.parked = true;
    thread.busy = false;
    Threads.searchDone.notify_all();

    // 2. Sleep until a launch unparks the thread or the pool ends it.
    while (!thread.exitRequested && thread.parked) thread.waitForWake(lock);
    if (thread.exitRequested) return;

    // 3. One search, from its launch to its "bestmove".
    thread.busy = true;
    lock.unlock();
    runSearch();
  }
}

void workerLoop(SearchThread& thread) {
  // 1. An owner that enters from its split waits for that split point to empty.
  SplitPoint* const waitingFor = thread.ownedSplitCount.load(std::memory_order_relaxed) > 0
                                     ? thread.currentSplit.load(std::memory_order_relaxed)
                                     : nullptr;
  auto splitDone = [waitingFor] {
    return waitingFor && waitingFor->workerMask.load(std::memory_order_relaxed) == 0;
  };

  for (;;) {
    // 2. The owner's workers have all left.
    if (splitDone()) return;

    // 3. Sleep while parked, or while idle when idle threads sleep. Every booking and every
    //    last worker leaving signals under the thread's lock, so nothing is missed between the
    //    test and the wait. Without sleeping threads an idle thread spins round this loop.
    while (thread.parked || thread.exitRequested ||
           (!thread.busy.load(std::memory_order_relaxed) && Threads.useSleepingThreads())) {
      if (thread.exitRequested) return;
      std::unique_lock<std::mutex> lock(thread.threadLock);
      if (splitDone()) break;
      if (thread.parked || !thread.busy.load(std::memory_order_relaxed)) thread.waitForWake(lock);
    }

    // 4. Booked: work at the split point. A spinning thread offers its processor to any
    //    other ready thread each round, so that spinning never starves the working threads
    //    of a machine with fewer cores than search threads.
    if (thread.busy.load(std::memory_order_relaxed)) workAtSplitPoint(thread);
    else std::this_thread::yield();
  }
}

void clockLoop(TimerThread& timer) {
  std::unique_lock<std::mutex> lock(timer.threadLock);
  while (!timer.exitRequested) {
    // 1. No timed search: sleep until the next one sets an interval.
    if (timer.interval == 0) {
      timer.waitForWake(lock);
      continue;
    }

    // 2. Wake at the interval, but no later than a fixed move time's deadline, so that a short
    //    move time is kept to the millisecond rather than to the interval. Once the stop is
    //    out, or while pondering (the deadline does not apply yet), the interval alone counts.
    int64_t wait = timer.interval;
    if (Limits.moveTime != 0 && !Signals.stopRequested &&
        !Limits.ponder.load(std::memory_order_relaxed))
      wait = std::clamp<int64_t>(SearchStartTime + Limits.moveTime - nowMilliseconds(), 0, wait);
    if (wait > 0) timer.waitForWake(lock, wait);

    // 3. The search may have ended while the timer slept; then its interval is 0 again.
    if (!timer.exitRequested && timer.interval != 0) clockCheck();
  }
}

// ---------------------------------------------------------------------------------------------
// The pool

void ThreadPool::init() {
  if (mainSearchThread) return;
  timerThread = TimerThread::create();
  threads.push_back(SearchThread::create(RunLoop::SearchDriver, 0));
  mainSearchThread = threads.front().get();
  applyThreadOptions();
  awaitIdle();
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

void ThreadPool::applyThreadOptions() {
  threadsPerSplit = Options["Max Threads per Split Point"].asInt();
  splitDepth = Options["Min Split Depth"].asInt() * OnePly;
  sleepingThreads = Options["Use Sleeping Threads"].asInt() != 0;

  const std::size_t wanted = std::size_t(std::max(1, Options["Threads"].asInt()));
  while (threads.size() < wanted)
    threads.push_back(SearchThread::create(RunLoop::Worker, threads.size()));
  while (threads.size() > wanted) {
    threads.back()->destroy();
    threads.pop_back();
  }
}

bool ThreadPool::anyWorkerFree(const SearchThread& owner) const {
  return std::any_of(threads.begin(), threads.end(),
                     [&owner](const auto& thread) { return thread->canHelp(owner); });
}

bool ThreadPool::searching() const {
  return mainSearchThread && !mainSearchThread->parked.load(std::memory_order_acquire);
}

void ThreadPool::awaitIdle() {
  if (!mainSearchThread) return;
  SearchThread& main = *mainSearchThread;
  std::unique_lock<std::mutex> lock(main.threadLock);
  // A held search re-tests its stop condition on this signal.
  main.signalLocked(lock);
  searchDone.wait(lock, [&main] { return main.parked.load(std::memory_order_relaxed); });
}

void ThreadPool::stopUnboundedSearch() {
  // Limits are written by the launch on this same thread, so they can be read here.
  if (searching() && (Limits.infinite || Limits.ponder.load(std::memory_order_relaxed)))
    Signals.stopRequested = true;
}

void ThreadPool::ponderhit() {
  if (!mainSearchThread) return;
  SearchThread& main = *mainSearchThread;
  std::unique_lock<std::mutex> lock(main.threadLock);
  Limits.ponder.store(0, std::memory_order_relaxed);
  // A search that is also infinite still waits for "stop", whether or not it was already
  // held when the word came: otherwise the answer would depend on that timing.
  if (Signals.stopAtPonderhit && !Limits.infinite) Signals.stopRequested = true;
  // A held search looks again: it may be free to go now.
  main.signalLocked(lock);
}

void ThreadPool::runWhenIdle(std::function<void()> action) {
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

void ThreadPool::launchSearch(const Position& position, const SearchLimits& limits,
                              const std::vector<Move>& searchMoves,
                              std::unique_ptr<StateStack>& undoRecords) {
  // 1. One search at a time; option changes held back for the last one apply now.
  stopUnboundedSearch();
  awaitIdle();
  runDeferredActions();

  // 2. The clock starts, the signals go down.
  SearchStartTime = nowMilliseconds();
  Signals.clear();

  // 3. The search's own copies. The copy's history still points into the caller's records, so
  //    those are taken over; the old ones go only after the old root position is replaced.
  root = position;
  root.setOwner(mainSearchThread);
  Limits = limits;
  if (undoRecords) rootStates = std::move(undoRecords);

  // 4. The root moves in generation order.
  RootMoves.clear();
  for (const ScoredMove& move : MoveList(root))
    if (searchMoves.empty() ||
        std::find(searchMoves.begin(), searchMoves.end(), move.move) != searchMoves.end())
      RootMoves.emplace_back(move.move);

  // A negative node limit is spent before the first node: the search must not take it for
  // "no limit".
  if (Limits.nodes < 0) Signals.stopRequested = true;

  // 5. Off it goes.
  SearchThread& main = *mainSearchThread;
  std::unique_lock<std::mutex> lock(main.threadLock);
  main.parked = false;
  main.signalLocked(lock);
}

int ThreadPool::selectiveDepth() const {
  int deepest = 0;
  for (const auto& thread : threads)
    deepest = std::max(deepest, thread->deepestPly.load(std::memory_order_relaxed));
  return deepest;
}

void ThreadPool::setTimerInterval(int milliseconds) {
  if (!timerThread) return;
  std::unique_lock<std::mutex> lock(timerThread->threadLock);
  timerThread->interval = milliseconds;
  timerThread->signalLocked(lock);
}

void ThreadPool::startSearchThreads(int timerInterval) {
  for (const auto& thread : threads) {
    thread->deepestPly = 0;
    thread->splitMovesSearched = 0;
    thread->nodesSearched = 0;
    thread->mergedNodes = 0;
    std::unique_lock<std::mutex> lock(thread->threadLock);
    thread->parked = false;
    // Without sleeping threads an idle helper spins on its flags, so it must be awake.
    if (!useSleepingThreads()) thread->signalLocked(lock);
  }
  setTimerInterval(timerInterval);
}

void ThreadPool::stopSearchThreads() {
  // The main search thread's own share of the root's nodes; the rest came from split points.
  SearchThread& main = *mainSearchThread;
  main.nodesSearched += root.nodeCount() - main.mergedNodes;
  setTimerInterval(0);
  for (std::size_t i = 1; i < threads.size(); ++i) {
    std::unique_lock<std::mutex> lock(threads[i]->threadLock);
    threads[i]->parked = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Holding and stopping a search from inside

void holdUntilStop(SearchThread& thread) {
  std::unique_lock<std::mutex> lock(thread.threadLock);
  Signals.stopAtPonderhit = true;
  // "stop" ends the hold; so does "ponderhit" unless the search is also infinite.
  while (!Signals.stopRequested && (Limits.ponder.load(std::memory_order_relaxed) || Limits.infinite))
    thread.waitForWake(lock);
}

void stopSearchOrHold() {
  std::lock_guard<std::mutex> guard(Threads.mainThread().threadLock);
  if (Limits.ponder.load(std::memory_order_relaxed)) Signals.stopAtPonderhit = true;
  else Signals.stopRequested = true;
}
