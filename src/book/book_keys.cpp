#include "book/book_keys.h"

#include "board/position.h"

namespace {

// The table orders the piece kinds black pawn, white pawn, black knight, ..., white king.
int pieceKind(Piece piece) {
  return 2 * (typeOf(piece) - Pawn) + (colorOf(piece) == White ? 1 : 0);
}

}  // namespace

Key bookKey(const Position& position) {
  Key key = 0;

  Bitboard occupied = position.pieces();
  while (occupied) {
    const Square s = popLowest(occupied);
    key ^= Random64[Random64PieceOffset + SquareCount * pieceKind(position.pieceOn(s)) + s];
  }

  // The engine's rights value numbers its bits in the table's order: White king side, White
  // queen side, Black king side, Black queen side.
  const int rights = position.castlingRights();
  for (int bit = 0; bit < 4; ++bit)
    if (rights & (1 << bit)) key ^= Random64[Random64CastlingOffset + bit];

  // The position keeps an en-passant square only when a pawn stands ready to take there, which
  // is exactly when the format counts it.
  if (position.enPassantSquare() != NoSquare)
    key ^= Random64[Random64EnPassantOffset + fileOf(position.enPassantSquare())];

  if (position.sideToMove() == White) key ^= Random64[Random64TurnOffset];
  return key;
}
