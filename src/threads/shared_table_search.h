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
#include "threads/parallel_strategy.h"

class ThreadPool;

// Whether a helper's completed iteration of `depth` plies, whose best line scored `score`,
// answers better than the answer chosen so far, from `chosenDepth` plies with `chosenScore`.
bool answersBetter(int depth, Value score, int chosenDepth, Value chosenScore);

class SharedTableSearch : public ParallelStrategy {
 public:
  explicit SharedTableSearch(ThreadPool& pool) : pool(pool) {}

  // Hands every helper its own root and sets it deepening, then wakes the pool.
  void startHelpers(int timerInterval) override;
  // The main thread's search is over: the helpers stop, and this returns once every one of
  // them has left its deepening loop.
  void stopHelpers() override;
  bool splitAvailable(const SearchWorker&, Depth) const override { return false; }
  bool shareMoves(SearchWorker&, SplitPoint&) override { return false; }
  int nextDepth(SearchWorker& worker, int completed) override;
  // The deepest completed iteration answers, by answersBetter: a helper's, when it got deeper
  // than the main thread. Only with one line and full strength; otherwise the main thread's
  // lines are the ones shown and chosen from.
  const RootState* betterAnswer() const override;
  // A helper's own deepening loop, from the root, until the search stops.
  void work(SearchThread& helper) override;

 private:
  ThreadPool& pool;
  // A helper's copy of the root position, which its search makes and unmakes moves on: on
  // cache lines of its own, so that neighbouring helpers never write to one line.
  struct alignas(CacheLineSize) RootCopy {
    Position position;
  };
  // By pool index; entry 0 is unused.
  std::vector<RootCopy> rootCopies;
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
