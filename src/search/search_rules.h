// Small tests shared by the alpha-beta and the quiescence search.
#pragma once

#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"
#include "search/search.h"
#include "search/tt.h"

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
