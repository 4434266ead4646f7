#include "threads/thread_pool.h"

#include <algorithm>

#include "search/search_limits.h"
#include "search/search_state.h"

ThreadPool Threads;

void ThreadPool::init() {
  if (threads.empty()) threads.push_back(std::make_unique<SearchThread>());
}

void ThreadPool::exit() {
  while (!threads.empty()) threads.erase(threads.begin());
}

int ThreadPool::selectiveDepth() const {
  int deepest = 0;
  for (const auto& thread : threads)
    deepest = std::max(deepest, thread->deepestPly.load(std::memory_order_relaxed));
  return deepest;
}

void stopSearchOrHold() {
  if (Limits.ponder.load(std::memory_order_relaxed)) Signals.stopAtPonderhit = true;
  else Signals.stopRequested = true;
}
