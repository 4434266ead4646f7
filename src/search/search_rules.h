// Small tests shared by the alpha-beta and the quiescence search.
#pragma once

#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "search/tt.h"

// Makes a move of the search, then asks for the memory the child reads first: its table
// cluster and its material and pawn records in the caches it evaluates through. The
// prefetches are hints and change no result; they are issued before the child's draw test and
// table probe, which give the lines time to arrive.
inline void makeSearchMove(Position& position, Move move, UndoInfo& record,
                           const CheckContext& context, bool givesCheck,
                           EvaluationCaches caches, const TranspositionTable& table) {
  table.prefetch(position.keyAfter(move));
  position.makeMove(move, record, context, givesCheck);
  __builtin_prefetch(caches.material.slotOf(position.materialSignature()));
  __builtin_prefetch(caches.pawns.slotOf(position.pawnsKey()));
}

// A pawn move to a square from which no enemy pawn can stop it any more.
inline bool isPassedPawnPush(const Position& position, Move move) {
  const Piece mover = position.movedPiece(move);
  const Color us = colorOf(mover);
  return typeOf(mover) == Pawn &&
         !(PassedPawnSpan[us][destinationOf(move)] & position.pieces(~us, Pawn));
}

// A window edge that could not be a mate score.
inline bool isOrdinaryBound(Value v) { return v > MatedInMaxPlyValue && v < MateInMaxPlyValue; }

// Whether a null-window node may return a table entry's value at once: the entry is deep
// enough, or holds a mate score beyond the window, which no deeper search can change; and its
// bound lies on the right side of beta.
inline bool tableCutsOff(const TableEntry& entry, Value value, Value beta, Depth depth) {
  return (entry.depth() >= depth || value >= std::max(beta, MateInMaxPlyValue) ||
          value < std::min(beta, MatedInMaxPlyValue)) &&
         ((entry.hasLowerBound() && value >= beta) || (entry.hasUpperBound() && value < beta));
}

// The bound a search result has against the alpha the node was called with.
inline BoundKind resultBound(Value bestValue, Value oldAlpha, Value beta) {
  return bestValue <= oldAlpha ? UpperBound : bestValue < beta ? ExactBound : LowerBound;
}
