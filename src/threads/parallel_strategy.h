// How the pool's search threads share one search. The pool owns the threads and wakes them;
// a strategy decides what they do:
// - split points (threads/split_point_search.h): the main thread's tree is shared node by node,
//   idle threads booked for the remaining moves of a node deep enough to be worth it;
// - a shared table (threads/shared_table_search.h): every helper runs a deepening loop of its
//   own from the root, on its own root moves, and the threads meet only in the table.
// The search sees a strategy only as its ParallelSearch; the pool's helper loop hands every
// booked helper to the strategy's work.
#pragma once

#include "search/search_worker.h"

class SearchThread;

class ParallelStrategy : public ParallelSearch {
 public:
  // A helper booked for work does it and returns: it joins its split point, or deepens on its
  // own until the search stops.
  virtual void work(SearchThread& helper) = 0;
};
