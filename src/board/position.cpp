#include "board/position.h"

#include <cstring>

Position& Position::operator=(const Position& other) {
  if (this == &other) return *this;
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Position));
  rootUndo = *other.current;
  current = &rootUndo;
  nodeCounter = 0;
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

FenStatus Position::setFromFen(const std::string&, bool, SearchThread*) { return {false, "not ready"}; }
std::string Position::toFen() const { return {}; }
void Position::mirror() {}
bool Position::givesCheck(Move, const CheckContext&) const { return false; }
bool Position::isPseudoLegal(Move) const { return false; }
bool Position::isInLegalList(Move) const { return false; }
Value Position::exchangeValue(Move) const { return 0; }
bool Position::isDraw() const { return false; }
void Position::makeMove(Move, UndoInfo&) {}
void Position::makeMove(Move, UndoInfo&, const CheckContext&, bool) {}
void Position::unmakeMove(Move) {}
void Position::makeNullMove(NullMoveBackup&) {}
void Position::unmakeNullMove(const NullMoveBackup&) {}
Key Position::computeKey() const { return 0; }
Key Position::computePawnKey() const { return 0; }
Key Position::computeMaterialKey() const { return 0; }
Score Position::computePlacementScore() const { return 0; }
Value Position::computeNonPawnMaterial(Color) const { return 0; }
bool Position::isConsistent() const { return true; }
Bitboard Position::lineBlockers(Square, Color, Color) const { return 0; }
