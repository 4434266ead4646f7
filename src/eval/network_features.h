// The network's inputs and its first layer, kept up to date move by move.
//
// Each perspective (White's, Black's) sees every piece as its own or the other side's, and the
// board from its own side: Black's perspective turns the board upside down, so that both sides
// see their pieces as White sees White's. A piece is one input of each perspective, whose row
// of weights the accumulator of that perspective adds. A move changes at most four pieces, so
// a child position's accumulator is its parent's plus a few rows and minus a few, where a
// fresh one would add a row for every piece on the board.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "eval/network.h"
#include "eval/network_kernels.h"

class Position;

// The first layer of a position: each perspective's HiddenSize values, by Color.
struct Accumulator {
  alignas(64) int16_t values[2][HiddenSize];
};

// The input of one piece on one square for one perspective.
constexpr int featureIndex(Color perspective, Piece piece, Square s) {
  return (colorOf(piece) == perspective ? 0 : 384) + (typeOf(piece) - 1) * 64
       + (perspective == White ? int(s) : int(s) ^ 56);
}

// A piece standing on a square.
struct PlacedPiece {
  Piece piece;
  Square square;
};

// The pieces a move takes off the board and puts on it, each on its square. A capture takes
// off the mover and the victim and puts the mover back on; castling takes off king and rook
// and puts both back; a promotion puts on the new piece in place of the pawn; en passant takes
// off both pawns. So never more than two of either.
struct FeatureChanges {
  PlacedPiece removed[2];
  PlacedPiece added[2];
  int removedCount = 0;
  int addedCount = 0;
};

// The changes of a legal move of the position, computed before the move is made. A null move
// (or NoMove) changes nothing.
FeatureChanges changesOfMove(const Position& position, Move move);

// The accumulator of a position from its pieces alone.
// Each of these works with the kernels given, or else with the fastest form there is.
void refreshAccumulator(const Network& network, const Position& position,
                        Accumulator& accumulator, const NetworkKernels& kernels);
inline void refreshAccumulator(const Network& network, const Position& position,
                               Accumulator& accumulator) {
  refreshAccumulator(network, position, accumulator, activeNetworkKernels());
}

// The child's accumulator from its parent's and the changes of the move between them, both
// perspectives in one call; `child` may be `parent`.
void applyChanges(const Network& network, const Accumulator& parent,
                  const FeatureChanges& changes, Accumulator& child,
                  const NetworkKernels& kernels);
inline void applyChanges(const Network& network, const Accumulator& parent,
                         const FeatureChanges& changes, Accumulator& child) {
  applyChanges(network, parent, changes, child, activeNetworkKernels());
}

// The network's value of the position whose accumulator this is, in centipawns for the side
// to move.
int networkOutput(const Network& network, const Accumulator& accumulator, Color sideToMove,
                  const NetworkKernels& kernels);
inline int networkOutput(const Network& network, const Accumulator& accumulator,
                         Color sideToMove) {
  return networkOutput(network, accumulator, sideToMove, activeNetworkKernels());
}

// The same value from a fresh accumulator: slow, for a position met without its parent's.
int evaluateFromScratch(const Network& network, const Position& position);
