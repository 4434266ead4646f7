// Position set-up: clearing, copying, placing pieces, castling set-up, the from-scratch
// computations that the incremental updates must reproduce, and the self-check used by tests.
#include "board/position.h"

#include <algorithm>
#include <cstring>

#include "board/keys.h"

Position& Position::operator=(const Position& other) {
  if (this == &other) return *this;
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Position));
  // The copy's own record starts as the source's present one, prior pointer included, so a
  // repetition test can still look back through the source's earlier positions.
  rootUndo = *other.current;
  current = &rootUndo;
  return *this;
}

void Position::clear() {
  std::memset(static_cast<void*>(this), 0, sizeof(Position));
  for (Square s = SqA1; s <= SqH8; ++s) squares[s] = NoPiece;
  for (auto& byColor : pieceSquares)
    for (auto& list : byColor)
      for (Square& s : list) s = NoSquare;
  rootUndo.enPassantSquare = NoSquare;
  current = &rootUndo;
}

void Position::placePiece(Piece piece, Square s) {
  const Color c = colorOf(piece);
  const PieceType t = typeOf(piece);
  squares[s] = piece;
  listIndex[s] = pieceCounts[c][t]++;
  pieceSquares[c][t][listIndex[s]] = s;
  piecesByType[NoPieceType] |= SquareBit[s];
  piecesByType[t] |= SquareBit[s];
  piecesByColor[c] |= SquareBit[s];
}

void Position::addCastlingRight(Color c, Square rookSquare) {
  const Square kingFrom = kingSquare(c);
  const CastlingSide side = kingFrom < rookSquare ? KingSide : QueenSide;
  const CastlingRights right = castlingRight(c, side);
  const int index = 2 * c + side;

  current->castlingRights |= right;
  castlingLossMask[kingFrom] |= right;
  castlingLossMask[rookSquare] |= right;
  castlingRookSquares[index] = rookSquare;

  const Square kingTo = castlingKingTo(c, side);
  const Square rookTo = castlingRookTo(c, side);

  // Everything the king and the rook pass over or land on must be empty, apart from the two
  // of them: in Chess960 either may stand on the other's path or destination.
  Bitboard path = 0;
  for (Square s = std::min(rookSquare, rookTo); s <= std::max(rookSquare, rookTo); ++s)
    path |= SquareBit[s];
  for (Square s = std::min(kingFrom, kingTo); s <= std::max(kingFrom, kingTo); ++s)
    path |= SquareBit[s];
  castlingPaths[index] = path & ~(SquareBit[kingFrom] | SquareBit[rookSquare]);
}

Key Position::computeKey() const {
  Key key = CastlingKey[current->castlingRights];
  for (Bitboard b = pieces(); b;) {
    const Square s = popLowest(b);
    key ^= PieceSquareKey[colorOf(squares[s])][typeOf(squares[s])][s];
  }
  if (current->enPassantSquare != NoSquare) key ^= EnPassantKey[fileOf(current->enPassantSquare)];
  if (toMove == Black) key ^= SideKey;
  return key;
}

Key Position::computePawnKey() const {
  Key key = 0;
  for (Bitboard b = pieces(Pawn); b;) {
    const Square s = popLowest(b);
    key ^= PieceSquareKey[colorOf(squares[s])][Pawn][s];
  }
  return key;
}

Key Position::computeMaterialKey() const {
  // The square index stands for the ordinal number of the piece, so the key depends on the
  // piece counts alone.
  Key key = 0;
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= Queen; ++t)
      for (int i = 0; i < pieceCounts[c][t]; ++i) key ^= PieceSquareKey[c][t][i];
  return key;
}

Score Position::computePlacementScore() const {
  Score score = 0;
  for (Bitboard b = pieces(); b;) {
    const Square s = popLowest(b);
    score += PieceSquareScore[squares[s]][s];
  }
  return score;
}

Value Position::computeNonPawnMaterial(Color c) const {
  Value value = 0;
  for (PieceType t = Knight; t <= Queen; ++t) value += pieceCounts[c][t] * MidgamePieceValue[t];
  return value;
}

void Position::computeState() {
  current->positionKey = computeKey();
  current->pawnsKey = computePawnKey();
  current->materialSignature = computeMaterialKey();
  current->placementScore = computePlacementScore();
  current->nonPawnMaterial[White] = computeNonPawnMaterial(White);
  current->nonPawnMaterial[Black] = computeNonPawnMaterial(Black);
  current->checkers = computeCheckers();
}

bool Position::isConsistent() const {
  // 1. The square array, the bitboards and the piece lists describe the same board.
  Bitboard occupied = 0;
  for (Square s = SqA1; s <= SqH8; ++s) {
    const Piece piece = squares[s];
    if (piece == NoPiece) continue;
    const Color c = colorOf(piece);
    const PieceType t = typeOf(piece);
    if (t < Pawn || t > King || c > Black) return false;
    if (!(pieces(c, t) & SquareBit[s])) return false;
    if (listIndex[s] >= pieceCounts[c][t] || pieceSquares[c][t][listIndex[s]] != s) return false;
    occupied |= SquareBit[s];
  }
  if (occupied != pieces() || (pieces(White) | pieces(Black)) != occupied
      || (pieces(White) & pieces(Black)) || piecesByType[7])
    return false;
  Bitboard byType = 0;
  for (PieceType t = Pawn; t <= King; ++t) {
    if (byType & pieces(t)) return false;
    byType |= pieces(t);
  }
  if (byType != occupied) return false;
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= King; ++t) {
      if (pieceCounts[c][t] != popCount(pieces(c, t)) || pieceCounts[c][t] > PieceListCapacity)
        return false;
      for (int i = pieceCounts[c][t]; i < 16; ++i)
        if (pieceSquares[c][t][i] != NoSquare) return false;
    }
  if (pieceCounts[White][King] != 1 || pieceCounts[Black][King] != 1) return false;

  // 2. Every incrementally kept value matches its recomputation.
  return current->positionKey == computeKey() && current->pawnsKey == computePawnKey()
      && current->materialSignature == computeMaterialKey()
      && current->placementScore == computePlacementScore()
      && current->nonPawnMaterial[White] == computeNonPawnMaterial(White)
      && current->nonPawnMaterial[Black] == computeNonPawnMaterial(Black)
      && current->checkers == computeCheckers();
}
