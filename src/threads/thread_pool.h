// The pool of search threads. Its first entry is the main search thread, which owns the
// command loop's position and runs every search; the helpers that join it at split points
// and the timer come with the parallel search.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "threads/search_thread.h"

class ThreadPool {
 public:
  // Creates the main search thread. Needs the bitboards and keys, as its caches do.
  void init();
  // Destroys the threads in pool order.
  void exit();

  SearchThread& mainThread() { return *threads.front(); }
  std::size_t size() const { return threads.size(); }
  // The selective depth of the running search: the deepest PV ply any search thread reached.
  int selectiveDepth() const;

 private:
  std::vector<std::unique_ptr<SearchThread>> threads;
};

extern ThreadPool Threads;

// Ends the running search from its own iterative deepening: a ponder search is held until
// "ponderhit" or "stop", any other stops now. Decided under the main search thread's lock, which
// "ponderhit" also takes, so that a ponderhit cannot slip between the test and the hold.
void stopSearchOrHold();
