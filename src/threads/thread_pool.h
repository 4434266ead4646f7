// The pool of search threads and the timer. The pool's first entry is the main search thread,
// which runs every search from "go" to "bestmove" on the pool's own copy of the root position;
// the other search threads help it, at split points or each on a root of its own; the timer
// stops a search whose time is spent. The command loop never searches: it launches a search
// and goes on reading commands.
//
// Lock order, when more than one is held: a split point's lock, then the split-point booking
// lock (threads/split_point_search.h), then a thread's own lock. The stop control's lock
// (search/stop_control.h) and the output lock are leaves: nothing else is taken while either
// is held. The command loop takes only the main search thread's and the timer's own locks, and
// the stop control's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <utility>
#include <vector>

#include "board/clock.h"
#include "board/position.h"
#include "board/types.h"
#include "search/search_context.h"
#include "search/parallel_search.h"
#include "threads/search_thread.h"
#include "threads/shared_table_search.h"
#include "threads/split_point_search.h"

struct SearchRequest;

// How the search threads share one search: nodes at split points, or only the table while each
// deepens on its own from the root.
enum class ParallelMode { SplitPoints, SharedTable };

// How many threads search, and how they share the work.
struct ThreadSettings {
  int threads = 1;
  // Split points only:
  int minimumSplitDepth = 4;  // plies
  int maxThreadsPerSplitPoint = 5;  // the owner and its workers together
  bool sleepingThreads = true;  // idle threads sleep rather than spin
  ParallelMode mode = ParallelMode::SplitPoints;
};

class ThreadPool : public SearchHelpers, public ThreadTotals {
 public:
  // A pool whose searches report to `reporter` (to nobody when null) and measure their time by
  // `clock`, both for the pool's life.
  explicit ThreadPool(SearchReporter* reporter = nullptr,
                      std::function<int64_t()> clock = nowMilliseconds)
      : searchContext(SearchWiring{reporter, this, std::move(clock)}) {}
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Creates the timer, then the main search thread, then as many further search threads as
  // `settings` ask. Needs the bitboards and the keys. Returns the number of the first thread
  // the system would not give (the timer counts as 0, like the main search thread), nullopt
  // when every one was made. Without its timer or main search thread the pool cannot search;
  // without a further thread it searches with the threads it has.
  std::optional<std::size_t> init(const ThreadSettings& settings);
  // Destroys the search threads in pool order, then the timer.
  void exit();

  // Takes the split settings and grows or shrinks the pool to the thread count (the newest
  // threads go first). Only while no search runs. Returns the number of a thread the system
  // would not give, after which the pool keeps the threads made before it; nullopt when the
  // pool has its count.
  std::optional<std::size_t> applyThreadSettings(const ThreadSettings& settings);

  // Where the pool's operating-system threads come from: the system's own unless the pool's
  // owner hands it another before init. The factory must outlive the pool's threads.
  void useThreadFactory(ThreadFactory& factory) { factory_ = &factory; }
  ThreadFactory& threadFactory() { return *factory_; }

  // How the threads share the next search.
  ParallelMode mode() const { return parallelMode; }

  // Around the main thread's deepening loop. Starting: every search thread starts its
  // selective depth and gains afresh and is unparked; under a shared table each helper is
  // given its root and roused to deepen on it at once, with split points the helpers sleep
  // until a split point books them; the clock is checked every `timerInterval` milliseconds.
  // Stopping: under a shared table the helpers stop and leave their loops first; then the
  // clock rests and the helpers park.
  void startHelpers(int timerInterval) override;
  void stopHelpers() override;

  // Whether some search thread could join a split point of `owner` now (split points only).
  bool anyWorkerFree(const SearchThread& owner) const { return splitPoints.anyWorkerFree(owner); }

  // Returns when no search runs.
  void awaitIdle();
  // Ends the running search, whatever its limits, and returns once its "bestmove" is out; a
  // search still in its first iteration completes it first. Command loop only ("stop",
  // "quit", a new search, the session's end).
  void stopSearch();

  // Starts the search `request` asks for of `position` on the main search thread and returns
  // at once. Only while no search runs (stopSearch ends one). The pool keeps the request and
  // copies the position with every earlier record it links back to: the caller's position and
  // records are not used after the return.
  void launchSearch(const Position& position, SearchRequest request);

  // "ponderhit": the running search now plays on the clock. A search that already finished
  // and is only held for this word answers now.
  void ponderhit();

  // Whether a search is running (from its launch until its "bestmove" is out).
  bool searching() const;

  // Runs an option's change action now when no search runs or the running one has answered,
  // otherwise once the search is over: actions that would disturb a search (resizing the pool
  // or the table, new evaluation weights) must not run under it, nor make the command loop wait
  // for a search. Command loop only.
  void runWhenIdle(std::function<void()> action);
  // Runs the actions held back by runWhenIdle if the search they waited for is over.
  void runDeferredActions();

  SearchThread& mainThread() { return *mainSearchThread; }
  std::size_t size() const { return threads.size(); }
  // The search thread with pool index `index`, to look at.
  const SearchThread& thread(std::size_t index) const { return *threads[index]; }
  // The selective depth of the running search: the deepest PV ply any search thread reached.
  int selectiveDepth() const override;
  // The nodes of the running (or the last) search: the sum of the search threads' counts.
  uint64_t nodesSearched() const override;
  // The position of the running (or the last) search, owned by the main search thread.
  const Position& rootPosition() const { return root; }
  // The state of the running (or the last) search, which every thread of the pool reaches
  // through its own search worker; the pool's owner only reads it.
  const SearchContext& context() const { return searchContext; }
  // What the engine keeps from search to search: its owner resizes or clears the table and
  // replaces the weights or the network only while no search runs (runWhenIdle).
  EngineResources& resources() { return searchContext.resources(); }
  // For a fuzzer that reuses one engine: every past search forgotten, as the context does it.
  // Only while no search runs.
  void forgetPastSearches() { searchContext.forgetPastSearches(); }

  // Settings from the thread options, read by the parallel search.
  Depth minimumSplitDepth() const { return splitDepth.load(std::memory_order_relaxed); }
  int maxThreadsPerSplitPoint() const { return threadsPerSplit.load(std::memory_order_relaxed); }
  bool useSleepingThreads() const { return sleepingThreads.load(std::memory_order_relaxed); }

 private:
  friend void searchDriverLoop(SearchThread& thread);
  friend void workerLoop(SearchThread& thread, SplitPoint* waitingFor);
  // The timer and the search threads reach the search context the pool owns.
  friend void clockLoop(TimerThread& timer, ThreadPool& pool);
  friend class SearchThread;
  // The two ways to share a search book the pool's threads and rouse them.
  friend class SharedTableSearch;
  friend class SplitPointSearch;

  // The search thread with pool index `index`, to book.
  SearchThread& searchThread(std::size_t index) { return *threads[index]; }
  // The pool's search thread that holds `worker`, found by its index; null for a worker of no
  // thread of the pool.
  SearchThread* memberOf(const SearchWorker& worker) const;
  // A helper's booked work, by what it was booked for: its share of a split point, or its own
  // deepening loop under a shared table.
  void doBookedWork(SearchThread& helper);

  void setTimerInterval(int milliseconds);
  // Waking: every search thread starts afresh, the helpers are unparked (the main thread, which
  // wakes them, runs already) and roused too when `rouseEveryThread` (they have their work
  // already; otherwise they sleep until booked), and the clock is set. Parking: the clock rests
  // and the helpers park.
  void wakeHelpers(int timerInterval, bool rouseEveryThread);
  void parkHelpers();

  // Index 0 is the main search thread; the list order is the pool-index order.
  std::vector<std::unique_ptr<SearchThread>> threads;
  std::unique_ptr<TimerThread> timerThread;
  // The main search thread, fixed from start-up on, so the command loop can reach it without
  // reading the list that the pool's resizing writes.
  SearchThread* mainSearchThread = nullptr;
  // Signalled, under the main search thread's lock, each time that thread parks.
  std::condition_variable searchDone;

  ThreadFactory systemThreads;
  ThreadFactory* factory_ = &systemThreads;
  SplitPointSearch splitPoints{*this};
  SharedTableSearch sharedTable{*this};
  ParallelMode parallelMode = ParallelMode::SplitPoints;

  std::atomic<Depth> splitDepth{8};
  std::atomic<int> threadsPerSplit{5};
  std::atomic<bool> sleepingThreads{true};

  SearchContext searchContext;
  Position root;
  // Copies of the records behind the root position, newest first, each linked to the next:
  // the search's own, so nothing the command loop does to its records can reach it.
  std::vector<UndoInfo> rootHistory;
  // Option changes held back until the running search ends. Command loop only.
  std::vector<std::function<void()>> deferredActions;
};


// The main search thread's loop: parks between searches, runs one search per launch.
void searchDriverLoop(SearchThread& thread);
// The loop of every other search thread: sleeps (or, without sleeping threads, spins) until it
// is booked for work (a split point, or a deepening loop of its own), does it through the
// pool, and goes back to waiting; `waitingFor` is null then. An
// owner enters it too when it splits, with `waitingFor` its new split point, and returns once
// every thread has left it; while it waits it may work at the split points of the threads
// working for it.
void workerLoop(SearchThread& thread, SplitPoint* waitingFor);
// The timer's loop: checks the clock at its interval while a search is timed.
void clockLoop(TimerThread& timer, ThreadPool& pool);
