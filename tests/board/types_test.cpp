/*
 * Checks the integer encodings of scores, moves, squares and piece values, without any engine
 * table setup, so they must hold without it.
 */
#include <gtest/gtest.h>

#include "board/types.h"

TEST(Score, PacksAndUnpacksBothHalves) {
  struct Case { int mg, eg; } cases[] = {{-1, -1}, {5, -3}, {0, -1}, {32767, -32768}, {-32768, 32767}};
  for (auto c : cases) {
    Score s = makeScore(c.mg, c.eg);
    EXPECT_EQ(midgameValue(s), c.mg);
    EXPECT_EQ(endgameValue(s), c.eg);
  }
  // The endgame half is added in the low 16 bits, so -1 borrows from the midgame half, and
  // midgameValue must undo that to return 0.
  EXPECT_EQ(makeScore(0, -1), -1);
}

TEST(Score, ApplyWeightTruncatesTowardZero) {
  EXPECT_EQ(applyWeight(makeScore(100, -100), makeScore(128, 256)), makeScore(50, -100));
  // Weights count in 256ths: -3 * 100 / 256 is about -1.17 and must give -1, where an arithmetic
  // shift would give -2.
  EXPECT_EQ(applyWeight(makeScore(-3, 3), makeScore(100, 100)), makeScore(-1, 1));
}

TEST(Moves, EncodingAndSpecialWords) {
  EXPECT_FALSE(isOk(NoMove));
  EXPECT_FALSE(isOk(NullMove));
  // 49415 is 0xC000 + 4 * 64 + 7: origin e1 above the low six bits, which hold the rook's square
  // h1, not g1.
  EXPECT_EQ(makeCastlingMove(SqE1, SqH1), 49415);
  Move promotion = makePromotionMove(SqB7, SqA8, Queen);
  EXPECT_TRUE(isPromotion(promotion));
  EXPECT_EQ(promotionTypeOf(promotion), Queen);
  EXPECT_EQ(originOf(promotion), SqB7);
  EXPECT_EQ(destinationOf(promotion), SqA8);
}

TEST(Squares, FlipAndColourOfNoPiece) {
  EXPECT_EQ(flipSquare(SqE2), SqE7);
  EXPECT_EQ(colorOf(NoPiece), NoColor);
  EXPECT_EQ(relativeRank(Black, Rank2), Rank7);
  EXPECT_EQ(castlingRight(Black, QueenSide), BlackQueenSide);
}

TEST(PieceValues, BlackPiecesAreWorthWhatWhiteOnesAre) {
  for (PieceType t = Pawn; t <= King; ++t) {
    // A bare piece type is a valid index too, with the same value as either colour's piece.
    EXPECT_EQ(MidgamePieceValue[makePiece(Black, t)], MidgamePieceValue[t]);
    EXPECT_EQ(EndgamePieceValue[makePiece(Black, t)], EndgamePieceValue[t]);
  }
  EXPECT_EQ(MidgamePieceValue[BlackKnight], 817);
  EXPECT_EQ(EndgamePieceValue[BlackQueen], 2558);
  EXPECT_EQ(MidgamePieceValue[BlackPawn], 198);
  for (int code : {0, 6, 7, 8, 14, 15, 16}) {
    EXPECT_EQ(MidgamePieceValue[code], 0) << code;
    EXPECT_EQ(EndgamePieceValue[code], 0) << code;
  }
}
