// The playability test for move words from the table and the killer slots answers castling,
// en passant and promotions by their own rules. Together with the legality test it must accept
// exactly the generator's legal moves, in the positions where those rules are most delicate.
#include <gtest/gtest.h>

#include "board/position.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "support/engine_tables.h"

namespace {

struct Case {
  const char* what;
  const char* fen;
  bool chess960;
  const char* special;  // a special move the position is about, in its own notation
  bool specialLegal;
};

TEST(PseudoLegalSpecialMoves, EveryWordAgreesWithTheLegalList) {
  initEngineTables();
  const Case cases[] = {
      {"castling through an attacked square", "r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", false,
       "e1g1", false},
      {"the other side is free", "r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1c1", true},
      {"no castling out of check", "4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, "e1g1", false},
      {"a Chess960 rook shields the king's square", "4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", true,
       "d1b1", false},
      {"a Chess960 king that stays on its square", "1r4k1/8/8/8/8/8/8/1RK4R w HB - 0 1", true,
       "c1b1", true},
      {"Chess960 king side with the rook beside the king", "6k1/8/8/8/8/8/8/4KR2 w F - 0 1",
       true, "e1f1", true},
      {"en passant takes the checking pawn", "8/8/8/2Pp4/4K3/8/8/7k w - d6 0 1", false, "c5d6",
       true},
      {"en passant that leaves another check standing", "8/8/6n1/3pP3/7K/8/8/k7 w - d6 0 1",
       false, "e5d6", false},
      {"en passant that bares the king along the rank", "8/8/8/K1pP3r/8/8/8/7k w - c6 0 1",
       false, "d5c6", false},
      {"promotion by capturing the checker", "3r3k/4P3/8/8/8/8/8/3K4 w - - 0 1", false,
       "e7d8q", true},
      {"promotion that ignores the check", "3r3k/4P3/8/8/8/8/8/3K4 w - - 0 1", false, "e7e8q",
       false},
      {"black promotions", "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", false, "b2a1n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Position position;
    ASSERT_TRUE(position.setFromFen(c.fen, c.chess960).ok);
    const MoveList legal(position);
    const Bitboard pinned = position.pinnedPieces();

    bool specialSeen = false;
    for (int word = 0; word < 0x10000; ++word) {
      const bool accepted = position.isPseudoLegal(word) && position.isLegal(word, pinned);
      ASSERT_EQ(accepted, legal.contains(word)) << "word " << word << " "
                                                << uciMove(word, c.chess960);
      if (accepted && uciMove(word, c.chess960) == c.special && isSpecial(word))
        specialSeen = true;
    }
    EXPECT_EQ(specialSeen, c.specialLegal) << c.special;
  }
}

}  // namespace
