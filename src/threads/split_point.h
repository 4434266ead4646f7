// The hand-over of a node's remaining moves to idle search threads. For now no thread is ever
// free to help, so every node searches its moves alone; the move loop already asks here at
// every move, so the parallel search can arrive without touching it.
#pragma once

#include "board/types.h"
#include "search/search.h"

class Position;
class MoveSelector;
class SearchThread;
struct SearchStackEntry;

// Whether the node being searched at `depth` by `thread` may share its remaining moves now:
// deep enough, and some thread is free to join. `thread` is the position's owner (null for a
// position searched without one).
inline bool splitAvailable(const SearchThread* /*thread*/, Depth /*depth*/) { return false; }

// Whether some split point above the thread's current work has been refuted, so that
// everything below it must stop.
inline bool cutoffAbove(const SearchThread* /*thread*/) { return false; }

// Lets idle threads share the moves still in `selector` with the caller. Returns the node's
// best value and updates bestMove. When no helper could be booked the selector is untouched
// and bestValue comes back unchanged: the caller's move loop simply goes on, and after a real
// split the selector is empty, so the loop ends by itself.
template <NodeKind Kind>
Value split(Position& position, SearchStackEntry* entry, Value alpha, Value beta, Value bestValue,
            Move& bestMove, Depth depth, Move threatMove, int moveCount, MoveSelector& selector);
