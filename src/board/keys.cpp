#include "board/keys.h"

#include <bit>

#include "board/random.h"
#include "board/psqt.h"

Key PieceSquareKey[2][8][SquareCount];
Key EnPassantKey[8];
Key CastlingKey[16];
Key SideKey;
Key ExclusionKey;

Score PieceSquareScore[16][SquareCount];

void initKeys() {
  // The keys are drawn from one fixed sequence in a fixed order, so every run hashes alike.
  RandomGenerator random;

  // 1. One key per colour, piece type and square. Types 0 and 7 stay zero.
  for (Color c = White; c <= Black; ++c)
    for (PieceType type = Pawn; type <= King; ++type)
      for (Square s = SqA1; s <= SqH8; ++s) PieceSquareKey[c][type][s] = random.next();

  // 2. One key per en-passant file.
  for (int file = FileA; file <= FileH; ++file) EnPassantKey[file] = random.next();

  // 3. Castling: only the four single rights get their own keys; every other value is the XOR
  //    of its rights, so losing one right is always undone by XOR-ing out that right's key.
  //    Counting upwards, every bit of a composite value has been drawn before it is reached.
  CastlingKey[0] = 0;
  for (int rights = 1; rights < 16; ++rights) {
    CastlingKey[rights] = 0;
    for (unsigned bits = unsigned(rights); bits; bits &= bits - 1) {
      Key single = CastlingKey[1u << std::countr_zero(bits)];
      CastlingKey[rights] ^= single ? single : random.next();
    }
  }

  // 4. The side to move, and the marker of a search with one move left out.
  SideKey = random.next();
  ExclusionKey = random.next();

  // 5. Each piece's value and placement bonus become one Score. Black's entry is White's on
  //    the rank-mirrored square with the sign turned.
  for (PieceType type = Pawn; type <= King; ++type) {
    Piece white = makePiece(White, type);
    Piece black = makePiece(Black, type);
    for (Square s = SqA1; s <= SqH8; ++s) {
      Score v = makeScore(MidgamePieceValue[white], EndgamePieceValue[white]) +
                PieceSquareBonus[type][s];
      PieceSquareScore[white][s] = v;
      PieceSquareScore[black][flipSquare(s)] = -v;
    }
  }
}
