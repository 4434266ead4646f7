#include "threads/shared_table_search.h"

#include <algorithm>

#include "search/iterative_deepening.h"
#include "search/search_context.h"
#include "search/stop_control.h"
#include "threads/search_thread.h"
#include "threads/thread_pool.h"

void SharedTableSearch::startHelpers(const Position& root, const std::vector<RootMove>& rootMoves) {
  // 1. Nobody searches any depth yet.
  for (std::atomic<int>& count : searchingAt) count.store(0, std::memory_order_relaxed);

  // 2. Every helper gets its own root: a copy of the position, which still looks back through
  //    the pool's records for repetitions, and of the root moves, "searchmoves" applied, with a
  //    history of its own. The helpers are parked, so nothing of theirs is read meanwhile.
  helperRoots.resize(pool.size());
  for (std::size_t i = 1; i < pool.size(); ++i) {
    SearchThread& helper = pool.searchThread(i);
    HelperRoot& own = helperRoots[i];
    own.position = root;
    own.root = RootState();
    own.root.moves = rootMoves;
    own.history.clear();
    helper.worker().searchOn(own.root, own.history);
    helper.book();
  }
  std::lock_guard<std::mutex> guard(helpersLock);
  helpersRunning = int(pool.size()) - 1;
  helpersMayDeepen = false;
}

void SharedTableSearch::stopHelpers(StopControl& stop) {
  // The main thread is done thinking, whatever ended it (a stop, a limit, its own rules, the
  // depth limit), so the helpers are too.
  stop.limitReached();
  releaseHelpers();
  std::unique_lock<std::mutex> lock(helpersLock);
  helpersDone.wait(lock, [this] { return helpersRunning == 0; });
}

void SharedTableSearch::releaseHelpers() {
  {
    std::lock_guard<std::mutex> guard(helpersLock);
    helpersMayDeepen = true;
  }
  helpersReleased.notify_all();
}

int SharedTableSearch::nextDepth(const SearchWorker& worker, int completed) {
  const bool firstIterationDone = worker.isMainThread() && completed == 1;
  if (firstIterationDone) releaseHelpers();
  if (completed > 0) searchingAt[completed].fetch_sub(1, std::memory_order_relaxed);

  // The main thread goes one ply deeper every time; a helper skips each depth that half of the
  // pool or more already searches. Both limits are the deepening loop's to apply.
  const int crowded = std::max(1, int(pool.size()) / 2);
  int depth = completed + 1;
  if (!worker.isMainThread())
    while (depth <= MaxPly && searchingAt[depth].load(std::memory_order_relaxed) >= crowded)
      ++depth;

  if (depth <= MaxPly) searchingAt[depth].fetch_add(1, std::memory_order_relaxed);
  return depth;
}

bool answersBetter(int depth, Value score, int chosenDepth, Value chosenScore) {
  // A deeper iteration saw everything a shallower one saw, and more; but a mate found is kept
  // unless the deeper line mates sooner.
  const bool deeper = depth > chosenDepth;
  const bool losesAMate = chosenScore >= MateInMaxPlyValue && score < chosenScore;
  return deeper && !losesAMate;
}

const RootState* SharedTableSearch::betterAnswer() const {
  const SearchContext& searchContext = pool.context();
  if (searchContext.request().searchedLines() != 1) return nullptr;

  // The main thread's answer is its root's best move, which may come from an iteration it did
  // not complete; it counts at the depth it did complete.
  const RootState* chosen = nullptr;
  int chosenDepth = searchContext.root().completedDepth;
  Value chosenScore = searchContext.root().moves[0].score;
  for (std::size_t i = 1; i < pool.size(); ++i) {
    const RootState& helperRoot = helperRoots[i].root;
    if (answersBetter(helperRoot.completedDepth, helperRoot.completedBest.score, chosenDepth,
                      chosenScore)) {
      chosen = &helperRoot;
      chosenDepth = helperRoot.completedDepth;
      chosenScore = helperRoot.completedBest.score;
    }
  }
  return chosen;
}

void SharedTableSearch::deepen(SearchThread& helper) {
  {
    std::unique_lock<std::mutex> lock(helpersLock);
    helpersReleased.wait(lock, [this] { return helpersMayDeepen; });
  }
  SearchWorker& worker = helper.worker();
  helpDeepening(worker, helperRoots[worker.index()].position, *this);

  // Idle again before the count says so: the next search's start finds it ready for work.
  helper.finishWork();
  {
    std::lock_guard<std::mutex> guard(helpersLock);
    --helpersRunning;
  }
  helpersDone.notify_all();
}
