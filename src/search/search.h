// The alpha-beta search and the quiescence search below it. Depths are in half-plies
// (OnePly = 2); values are from the side to move's view, mate scores counted from the root.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/types.h"
#include "eval/evaluate.h"

class Position;
struct SearchStackEntry;
struct SearchWorker;
struct SplitPoint;

// The three kinds of node share one skeleton: the root searches the root moves and records
// their scores and lines, PV nodes want exact values in an open window and prune nothing,
// null-window nodes (beta = alpha + 1) apply every pruning rule.
enum NodeKind { RootNode, PvNode, NonPvNode };

// Searches the node whose stack entry is `entry` (its parent is the entry before it) on
// `worker`, whose caches evaluate it, whose count its nodes join and whose engine's state it
// reads. Depth is at least 1; callers use the quiescence search below one ply.
//
// The root expects the worker's root state to hold the moves to search (the line searched is
// the one at its line index) and the stack entries before and after it zeroed, the entry before it
// carrying NullMove. A stopped search returns a value the caller must discard and stores
// nothing.
//
// `Eval` is the evaluation the whole search runs under; each is a search compiled of its own.
template <NodeKind Kind, EvaluationKind Eval = EvaluationKind::Classic>
Value search(SearchWorker& worker, Position& position, SearchStackEntry* entry, Value alpha,
             Value beta, Depth depth);

// The worker's share of the moves of a split point's node, owner or booked helper: continues
// the node's move loop on copies of the worker's own (the position, and a stack with the
// node's entry), taking moves from the split point until none is left, the node or a split
// point above it is refuted, or the search stops. Takes the split point's lock only to take a
// move and to publish a result.
void searchAtSplitPoint(SearchWorker& worker, SplitPoint& splitPoint);

// The quiescence search from depth 0 downward (0, -2, -4, ...), in its PV (open window) or
// null-window variant.
template <bool IsPv, EvaluationKind Eval = EvaluationKind::Classic>
Value quiescence(SearchWorker& worker, Position& position, SearchStackEntry* entry, Value alpha,
                 Value beta, Depth depth);

// Static evaluations never reach the mate range: a lopsided position could otherwise read as
// a mate, and wrap in the table's 16-bit fields.
inline constexpr Value MaxStaticEval = MateInMaxPlyValue - 1;
inline Value clampStaticEval(Value v) { return std::clamp(v, -MaxStaticEval, MaxStaticEval); }

// Threat rules of the null-window search, on the position of the node being searched.
//
// Whether the opponent's threat `second` (found by letting them move twice) depends on their
// previous move `first`: then the reduction that led here may have hidden a real danger.
bool connectedMoves(const Position& position, Move first, Move second);
// Whether our quiet move answers the opponent's threat, so that it must not be pruned late.
bool refutesThreat(const Position& position, Move move, Move threat);
// Whether a quiet check in the quiescence search could change the outcome: the king has at
// most one flight square, a queen lands next to it, or the check newly attacks a piece that
// would lift `futilityBase` to beta.
bool checkMayMatter(const Position& position, Move move, Value futilityBase, Value beta);
