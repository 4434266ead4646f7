// Threads that share only the table: when a search starts, every helper takes a copy of the
// root position and of the root moves and runs a deepening loop of its own, until the search
// stops. What one thread stores, the others find: the helpers' work reaches the main thread
// as table entries that cut its tree short and order its moves. The main thread alone decides
// when to stop and reports; the answer is the deepest iteration any thread completed, which a
// helper that got deeper than the main thread hands over once the search stops.
//
// The helpers start once the main thread has completed its first iteration, which a stop cannot
// cut short (search/stop_control.h): until then a stop is held back, and helpers searching on
// meanwhile could overrun a node limit by far more than that iteration needs.
//
// The helpers spread over the depths: a thread about to start an iteration skips every depth
// that half of the pool or more is already searching, so that the threads do not all repeat
// the same iteration, and the deeper entries they leave come early.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "search/history.h"
#include "search/parallel_search.h"
#include "search/search_state.h"

class SearchThread;
class StopControl;
class ThreadPool;

// Whether a helper's completed iteration of `depth` plies, whose best line scored `score`,
// answers better than the answer chosen so far, from `chosenDepth` plies with `chosenScore`.
bool answersBetter(int depth, Value score, int chosenDepth, Value chosenScore);

class SharedTableSearch : public DeepeningHelpers {
 public:
  explicit SharedTableSearch(ThreadPool& pool) : pool(pool) {}

  // Before the pool wakes its helpers for a search of `root` over `rootMoves`: hands every
  // helper its own copies of both and a history of its own, and books it for its deepening
  // loop.
  void startHelpers(const Position& root, const std::vector<RootMove>& rootMoves);
  // The main thread's search is over: the helpers stop through `stop`, and this returns once
  // every one of them has left its deepening loop. The pool parks them afterwards.
  void stopHelpers(StopControl& stop);
  int nextDepth(const SearchWorker& worker, int completed) override;
  // The deepest completed iteration answers, by answersBetter: a helper's, when it got deeper
  // than the main thread. Only with one line and full strength; otherwise the main thread's
  // lines are the ones shown and chosen from.
  const RootState* betterAnswer() const override;
  // A booked helper's work: its own deepening loop, from the root, until the search stops.
  void deepen(SearchThread& helper);

 private:
  ThreadPool& pool;
  // What a helper searches on its own: a copy of the root position, which its search makes
  // and unmakes moves on, its root moves with their scores and lines, and the history its quiet
  // moves are ordered by. On cache lines of their own, so that neighbouring helpers never
  // write to one line.
  struct alignas(CacheLineSize) HelperRoot {
    Position position;
    RootState root;
    HistoryTable history;
  };
  // By pool index; entry 0 is unused: the main thread searches the engine's own root.
  std::vector<HelperRoot> helperRoots;
  // How many threads search each depth right now.
  std::array<std::atomic<int>, MaxPly + 2> searchingAt{};
  // Lets the helpers start deepening, once the main thread has completed its first iteration
  // or the search is over.
  void releaseHelpers();

  // Under helpersLock: the helpers still in their deepening loops, with the signal that the
  // last one has left, and whether they may start, with its signal.
  std::mutex helpersLock;
  std::condition_variable helpersDone;
  int helpersRunning = 0;
  std::condition_variable helpersReleased;
  bool helpersMayDeepen = false;
};
