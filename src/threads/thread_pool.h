// The pool of search threads and the timer. The pool's first entry is the main search thread,
// which owns the command loop's position and runs every search from "go" to "bestmove"; the
// other search threads join it at split points; the timer stops a search whose time is spent.
// The command loop never searches: it launches a search and goes on reading commands.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "threads/search_thread.h"

struct SearchLimits;

// Undo records of the moves a "position" command played. A deque never moves its elements when
// it grows, which matters: the position points at the last record and every record at the one
// before.
using StateStack = std::deque<UndoInfo>;

class ThreadPool {
 public:
  // Creates the timer, then the main search thread, then as many further search threads as
  // "Threads" asks. Needs the bitboards, the keys and the options.
  void init();
  // Destroys the search threads in pool order, then the timer.
  void exit();

  // Reads "Threads", "Min Split Depth", "Max Threads per Split Point" and "Use Sleeping
  // Threads", and grows or shrinks the pool to the thread count (the newest threads go first).
  // Only while no search runs.
  void applyThreadOptions();

  // Whether some search thread could join a split point of `owner` now. Read without a lock;
  // a split re-checks under the pool's lock.
  bool anyWorkerFree(const SearchThread& owner) const;

  // Returns when no search runs. Also rouses a search held after it finished, so that a stop
  // already requested reaches it.
  void awaitIdle();

  // Starts a search of `position` on the main search thread and returns at once: waits for the
  // running search to end (one without a natural end, infinite or pondering, is stopped first
  // and prints its "bestmove"), then copies the position and the limits, takes over
  // `undoRecords` when the caller hands a stack (otherwise the one already held stays alive,
  // because the caller's position still points into it), and builds the root moves from the
  // legal moves, restricted to `searchMoves` when that is not empty.
  void launchSearch(const Position& position, const SearchLimits& limits,
                    const std::vector<Move>& searchMoves,
                    std::unique_ptr<StateStack>& undoRecords);

  // Stops a running search that would otherwise never end on its own (infinite or pondering);
  // a timed search is left alone. Command loop only.
  void stopUnboundedSearch();

  // "ponderhit": the running search now plays on the clock. A search that already finished
  // and is only held for this word stops now.
  void ponderhit();

  // Whether a search is running (from its launch until its "bestmove" is out).
  bool searching() const;

  // Runs an option's change action now when no search runs, otherwise once the search is
  // over: actions that would disturb a search (resizing the pool or the table, new evaluation
  // weights) must not run under it, nor make the command loop wait. Command loop only.
  void runWhenIdle(std::function<void()> action);
  // Runs the actions held back by runWhenIdle if the search they waited for is over.
  void runDeferredActions();

  SearchThread& mainThread() { return *mainSearchThread; }
  std::size_t size() const { return threads.size(); }
  // The selective depth of the running search: the deepest PV ply any search thread reached.
  int selectiveDepth() const;
  // The position of the running (or the last) search, owned by the main search thread.
  Position& rootPosition() { return root; }

  // The steps around iterative deepening, run by the main search thread. Before: every
  // search thread starts its selective depth from 0 and leaves its park; the timer checks the
  // clock every `timerInterval` milliseconds. After: the timer sleeps and the helpers park.
  void startSearchThreads(int timerInterval);
  void stopSearchThreads();

  // Settings from the thread options, read by the parallel search.
  Depth minimumSplitDepth() const { return splitDepth.load(std::memory_order_relaxed); }
  int maxThreadsPerSplitPoint() const { return threadsPerSplit.load(std::memory_order_relaxed); }
  bool useSleepingThreads() const { return sleepingThreads.load(std::memory_order_relaxed); }

 private:
  friend void searchDriverLoop(SearchThread& thread);

  void setTimerInterval(int milliseconds);

  // Index 0 is the main search thread; the list order is the pool-index order.
  std::vector<std::unique_ptr<SearchThread>> threads;
  std::unique_ptr<TimerThread> timerThread;
  // The main search thread, fixed from start-up on, so the command loop can reach it without
  // reading the list that the pool's resizing writes.
  SearchThread* mainSearchThread = nullptr;
  // Signalled, under the main search thread's lock, each time that thread parks.
  std::condition_variable searchDone;

  std::atomic<Depth> splitDepth{8};
  std::atomic<int> threadsPerSplit{5};
  std::atomic<bool> sleepingThreads{true};

  Position root;
  // The undo records behind the root position's history, kept until a later launch hands new
  // ones.
  std::unique_ptr<StateStack> rootStates;
  // Option changes held back until the running search ends. Command loop only.
  std::vector<std::function<void()>> deferredActions;
};

extern ThreadPool Threads;

// The main search thread's loop: parks between searches, runs one search per launch.
void searchDriverLoop(SearchThread& thread);
// The loop of every other search thread: sleeps until it is told to exit. No thread is ever
// booked for a split point yet.
void workerLoop(SearchThread& thread);
// The timer's loop: checks the clock at its interval while a search is timed.
void clockLoop(TimerThread& timer);

// Holds a finished search of `thread` (the main search thread) that is pondering or infinite
// until "stop" or "ponderhit" ends it. Taken under the thread's lock, which "ponderhit" takes
// too, so the word cannot slip between the search's last look at the limits and its wait.
void holdUntilStop(SearchThread& thread);

// Ends the running search from its own iterative deepening: a ponder search is held until
// "ponderhit" or "stop", any other stops now. Decided under the main search thread's lock, which
// "ponderhit" also takes, so that a ponderhit cannot slip between the test and the hold.
void stopSearchOrHold();
