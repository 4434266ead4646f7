// How a null-window node reasons about the threat its null move uncovered: whether the threat
// grew out of the opponent's last move, and whether one of our quiet moves meets it.
#include "board/bitboard.h"
#include "board/position.h"
#include "search/search.h"

namespace {

bool isSlider(Piece piece) {
  const PieceType type = typeOf(piece);
  return type == Bishop || type == Rook || type == Queen;
}

bool strictlyBetween(Square a, Square b, Square s) { return (Between[a][b] & SquareBit[s]) != 0; }

}  // namespace

bool connectedMoves(const Position& position, Move first, Move second) {
  const Square firstFrom = originOf(first);
  const Square firstTo = destinationOf(first);
  const Square secondFrom = originOf(second);
  const Square secondTo = destinationOf(second);

  // The piece that just moved moves again.
  if (secondFrom == firstTo) return true;

  // The threat goes to the square just vacated.
  if (secondTo == firstFrom) return true;

  // The last move opened the line the threatening slider moves along.
  if (isSlider(position.pieceOn(secondFrom)) && strictlyBetween(secondFrom, secondTo, firstFrom))
    return true;

  // The piece that just moved supports the threat.
  const Piece moved = position.pieceOn(firstTo);
  if (pieceAttacks(moved, firstTo, position.pieces()) & SquareBit[secondTo]) return true;

  // The threat steps out of the line from the piece that just moved to our king, giving a
  // discovered check.
  const Square ourKing = position.kingSquare(position.sideToMove());
  if (isSlider(moved) && strictlyBetween(firstTo, ourKing, secondFrom) &&
      (pieceAttacks(moved, firstTo, position.pieces() ^ SquareBit[secondFrom]) &
       SquareBit[ourKing]))
    return true;

  return false;
}

bool refutesThreat(const Position& position, Move move, Move threat) {
  const Color us = position.sideToMove();
  const Square from = originOf(move);
  const Square to = destinationOf(move);
  const Square threatFrom = originOf(threat);
  const Square threatTo = destinationOf(threat);
  const Piece threatening = position.pieceOn(threatFrom);

  // The threatened piece steps away.
  if (from == threatTo) return true;

  // A capture that wins material, or is made by a king, can be met by defending the
  // victim: with the moved piece itself, or with a slider whose line the move opened.
  const bool threatCaptures =
      (!position.isEmpty(threatTo) && !isCastling(threat)) || isEnPassant(threat);
  if (threatCaptures && (MidgamePieceValue[threatening] >=
                             MidgamePieceValue[position.pieceOn(threatTo)] ||
                         typeOf(threatening) == King)) {
    const Bitboard occupancy = position.pieces() ^ SquareBit[from] ^ SquareBit[to];
    if (pieceAttacks(position.movedPiece(move), to, occupancy) & SquareBit[threatTo])
      return true;

    const Bitboard defenders =
        (bishopAttacks(threatTo, occupancy) & position.pieces(us, Bishop, Queen)) |
        (rookAttacks(threatTo, occupancy) & position.pieces(us, Rook, Queen));
    const Bitboard seenBefore =
        bishopAttacks(threatTo, position.pieces()) | rookAttacks(threatTo, position.pieces());
    if (defenders & ~seenBefore) return true;
  }

  // The move blocks the threatening slider's path, and the blocker does not simply lose
  // itself.
  if (isSlider(threatening) && strictlyBetween(threatFrom, threatTo, to)) {
    if (MidgamePieceValue[position.pieceOn(to)] >= MidgamePieceValue[position.movedPiece(move)])
      return true;
    return position.exchangeValue(move) >= 0;
  }

  // Anything else leaves the threat standing.
  return false;
}
