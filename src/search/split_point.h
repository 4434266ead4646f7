// The hand-over of a node's remaining moves to idle search threads. A thread (the owner) that
// has searched the first moves of a deep node while another thread is idle publishes the node
// as a split point; the idle threads (its workers) and the owner then take the node's moves
// one at a time from the node's own move selector, each searching its move in its own copy of
// the position and with its own stack. When the moves are done, or one of them refutes the
// node, the owner collects the best value and move and carries on as if it had been alone.
//
// The search fills a split point and works at it; who joins it and when is the business of
// the threads that run the search (search/search_worker.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "board/types.h"
#include "search/relaxed_access.h"
#include "search/search.h"

class Position;
class MoveSelector;
struct SearchStackEntry;
struct SearchWorker;

struct SplitPoint {
  // Set by the owner before any worker is booked and fixed while the split point is live.
  Position* position = nullptr;          // the owner's position at the node, left untouched
  SearchStackEntry* stackEntry = nullptr;  // the owner's stack entry of the node
  Depth depth = 0;
  Value beta = 0;
  NodeKind nodeKind = NonPvNode;
  SearchWorker* owner = nullptr;
  Move threatMove = NoMove;              // the node's null-move threat, for move-count pruning
  MoveSelector* selector = nullptr;      // shared by every thread here, used only under `lock`
  // The split point the owner worked for when it split: the chain a cut-off is looked for on.
  SplitPoint* parentSplit = nullptr;

  // Guards the selector and everything below. `workerMask`, `alpha` and `cutoff` are also
  // polled without it, so they are atomics; a stale poll only costs one more round. The
  // fields the threads here write at every move start a cache line of their own, so that the
  // fixed fields above stay shared in every thread's cache.
  alignas(CacheLineSize) std::mutex lock;
  std::atomic<uint64_t> workerMask{0};   // bit i: the thread with pool index i works here
  std::atomic<Value> alpha{0};
  Value bestValue = 0;
  Move bestMove = NoMove;
  int moveCount = 0;                     // moves handed out, the owner's earlier ones included
  // A move here reached beta: everything below stops. Polled at every move of every node
  // below, so it keeps a cache line to itself, away from the lock's traffic.
  alignas(CacheLineSize) std::atomic<bool> cutoff{false};
};
