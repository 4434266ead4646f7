// What a search learns about quiet moves while it runs: which (piece, destination) pairs
// caused cut-offs, and how far such a move tends to raise the static evaluation.
#pragma once

#include <atomic>

#include "board/types.h"
#include "search/relaxed_access.h"
#include "search/search_state.h"

class Position;

// The cut-off scores, shared by all search threads and updated without a lock: each entry is
// read and written as one relaxed atomic, and a lost update only changes move ordering and
// pruning slightly.
class HistoryTable {
 public:
  // History scores never leave -HistoryLimit..HistoryLimit.
  static constexpr int HistoryLimit = 1999;

  // All to zero: nothing learned survives from one search to the next.
  void clear();

  int value(Piece piece, Square to) const { return relaxedLoad(history[piece][to]); }

  // Adds the amount unless the result would leave the limits, in which case nothing changes.
  void addBonus(Piece piece, Square to, int amount);

 private:
  int history[16][SquareCount] = {};
};

// The largest recent rise of the static evaluation that a quiet move of each (piece,
// destination) kind caused, from the mover's view. It is written at nearly every node, so each
// search thread keeps its own: one table written by every thread would send its cache lines
// from processor to processor at every node. Only its thread reads and writes it.
class GainTable {
 public:
  // All to zero, at the start of every search.
  void clear();

  Value gain(Piece piece, Square to) const { return evalGain[piece][to]; }

  // A slowly decaying maximum: a new observation wins if larger, otherwise the stored gain
  // falls by one.
  void updateGain(Piece piece, Square to, Value observed);

 private:
  int evalGain[16][SquareCount] = {};
};


// A quiet move that refuted a node becomes its ply's first killer, pushing the old first
// killer to the second slot; a move already first changes nothing.
void updateKillers(SearchStackEntry& entry, Move move);

// The evaluation gain of the quiet move that led to this node, recorded once the node's
// static evaluation is known. Only normal non-capturing moves between two positions with a
// known evaluation count; the null move does not.
// `entry` is the node's stack entry; its parent is the entry before it.
void recordEvalGain(GainTable& gains, const Position& position, const SearchStackEntry* entry);

// For a node that ended with a cut-off by a quiet best move while not in check (the caller
// checks both): the move becomes a killer and earns a bonus of depth squared, and every quiet
// move in the list of those searched here except its last entry, normally the cut-off move
// itself, loses as much.
void recordQuietCutoff(HistoryTable& history, const Position& position,
                       SearchStackEntry& entry, Move bestMove, Depth depth,
                       const Move* quietsSearched, int quietCount);
