// The alpha-beta search and the quiescence search below it. Depths are in half-plies
// (OnePly = 2); values are from the side to move's view, mate scores counted from the root.
#pragma once

#include "board/types.h"

class Position;
struct SearchStackEntry;

// The three kinds of node share one skeleton: the root searches the root moves and records
// their scores and lines, PV nodes want exact values in an open window and prune nothing,
// null-window nodes (beta = alpha + 1) apply every pruning rule.
enum NodeKind { RootNode, PvNode, NonPvNode };

// Searches the node whose stack entry is `entry` (its parent is the entry before it). Depth
// is at least 1; callers use the quiescence search below one ply.
template <NodeKind Kind>
Value search(Position& position, SearchStackEntry* entry, Value alpha, Value beta, Depth depth);

// The quiescence search from depth 0 downward (0, -2, -4, ...), in its PV (open window) or
// null-window variant.
template <bool IsPv>
Value quiescence(Position& position, SearchStackEntry* entry, Value alpha, Value beta,
                 Depth depth);
