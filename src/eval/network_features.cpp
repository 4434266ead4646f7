// The network's inputs, the accumulator and the output, on top of the kernels.
#include "eval/network_features.h"

#include "board/bitboard.h"
#include "board/position.h"

namespace {

void addPiece(PlacedPiece (&list)[2], int& count, Piece piece, Square s) {
  list[count++] = PlacedPiece{piece, s};
}

}  // namespace

FeatureChanges changesOfMove(const Position& position, Move move) {
  FeatureChanges changes;
  if (!isOk(move)) return changes;

  const Color us = position.sideToMove();
  const Square from = originOf(move);
  const Square to = destinationOf(move);
  const Piece mover = position.pieceOn(from);

  if (isCastling(move)) {
    // The king "takes" its own rook: both leave their squares and land on the castling
    // squares of that side, which in Chess960 may be where one of them already stood.
    const CastlingSide side = castlingSideOf(from, to);
    addPiece(changes.removed, changes.removedCount, mover, from);
    addPiece(changes.removed, changes.removedCount, position.pieceOn(to), to);
    addPiece(changes.added, changes.addedCount, mover, castlingKingTo(us, side));
    addPiece(changes.added, changes.addedCount, position.pieceOn(to), castlingRookTo(us, side));
    return changes;
  }

  addPiece(changes.removed, changes.removedCount, mover, from);
  if (isEnPassant(move)) {
    // The captured pawn stands behind the square the capturing pawn goes to.
    const Square victim = to - pawnPush(us);
    addPiece(changes.removed, changes.removedCount, position.pieceOn(victim), victim);
  } else if (!position.isEmpty(to)) {
    addPiece(changes.removed, changes.removedCount, position.pieceOn(to), to);
  }
  const Piece arriving = isPromotion(move) ? makePiece(us, promotionTypeOf(move)) : mover;
  addPiece(changes.added, changes.addedCount, arriving, to);
  return changes;
}

void refreshAccumulator(const Network& network, const Position& position,
                        Accumulator& accumulator, const NetworkKernels& kernels) {
  for (Color perspective : {White, Black}) {
    const int16_t* rows[SquareCount];
    int count = 0;
    for (Bitboard b = position.pieces(); b;) {
      const Square s = popLowest(b);
      rows[count++] = network.featureWeights[featureIndex(perspective, position.pieceOn(s), s)];
    }
    kernels.addAndSubtractRows(network.featureBias, accumulator.values[perspective], rows, count,
                               nullptr, 0);
  }
}

void applyChanges(const Network& network, const Accumulator& parent,
                  const FeatureChanges& changes, Accumulator& child,
                  const NetworkKernels& kernels) {
  for (Color perspective : {White, Black}) {
    const int16_t* added[2];
    const int16_t* removed[2];
    for (int i = 0; i < changes.addedCount; ++i)
      added[i] = network.featureWeights[featureIndex(perspective, changes.added[i].piece,
                                                     changes.added[i].square)];
    for (int i = 0; i < changes.removedCount; ++i)
      removed[i] = network.featureWeights[featureIndex(perspective, changes.removed[i].piece,
                                                       changes.removed[i].square)];
    kernels.addAndSubtractRows(parent.values[perspective], child.values[perspective], added,
                               changes.addedCount, removed, changes.removedCount);
  }
}

int networkOutput(const Network& network, const Accumulator& accumulator, Color sideToMove,
                  const NetworkKernels& kernels) {
  // Wide enough for any bias a file may hold; a trained network's sum fits 32 bits anyway.
  const int64_t sum = int64_t(network.outputBias)
                    + kernels.clippedDotProduct(accumulator.values[sideToMove],
                                                accumulator.values[~sideToMove],
                                                network.outputWeights);
  // Truncated toward zero, so that a value and its opposite differ only in sign.
  return int(sum * OutputScale / (ActivationLimit * OutputWeightScale));
}

int evaluateFromScratch(const Network& network, const Position& position) {
  Accumulator accumulator;
  refreshAccumulator(network, position, accumulator);
  return networkOutput(network, accumulator, position.sideToMove());
}
