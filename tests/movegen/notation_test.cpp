// Text forms of moves and scores.

#include "movegen/notation.h"

#include <gtest/gtest.h>

#include <string>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "movegen/movegen.h"
#include "support/positions.h"

namespace {

class NotationTest : public quenmoor_test::EngineTablesTest {
 protected:
  // Loads the fixture's one position and returns it, so that a call can stand inside an
  // expression. The next call overwrites the same object. The check is an EXPECT because gtest's
  // fatal ASSERT macros need a function that returns void.
  Position& at(const std::string& fen, bool chess960 = false) {
    EXPECT_TRUE(position.setFromFen(fen, chess960)) << fen;
    return position;
  }

  Position position;
};


// uciMove gets no position, so the whole text, castling side included, has to come from the move
// word and the notation flag.
TEST_F(NotationTest, UciMoveText) {
  EXPECT_EQ(uciMove(NoMove, false), "(none)");
  EXPECT_EQ(uciMove(NullMove, false), "0000");
  EXPECT_EQ(uciMove(makeMove(SqE2, SqE4), false), "e2e4");
  EXPECT_EQ(uciMove(makePromotionMove(SqE7, SqE8, Queen), false), "e7e8q");
  EXPECT_EQ(uciMove(makePromotionMove(SqB2, SqA1, Knight), true), "b2a1n");
  EXPECT_EQ(uciMove(makeEnPassantMove(SqE5, SqD6), false), "e5d6");
  // Castling: the king's two-square step, or the king taking its own rook in Chess960.
  EXPECT_EQ(uciMove(makeCastlingMove(SqE1, SqH1), false), "e1g1");
  EXPECT_EQ(uciMove(makeCastlingMove(SqE1, SqH1), true), "e1h1");
  EXPECT_EQ(uciMove(makeCastlingMove(SqE8, SqA8), false), "e8c8");
  // The move holds the squares of king and rook. The rook on a1 lies on the file a side of the
  // king, so this is queen-side castling and the king lands on c1, although that takes it away
  // from the rook.
  EXPECT_EQ(uciMove(makeCastlingMove(SqB1, SqA1), false), "b1c1");
  EXPECT_EQ(uciMove(makeCastlingMove(SqB1, SqA1), true), "b1a1");
}

TEST_F(NotationTest, ParseMoveFindsOnlyLegalMovesInThePositionsNotation) {
  // Used under both flags: each notation must refuse the other's spelling of the same castling
  // move.
  const char* const castlingReady = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const char* const promotion = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
  struct Case {
    const char* fen;
    bool chess960;
    const char* text;
    // NoMove marks text that must be refused: illegal moves, stray spaces, capital square letters,
    // or a missing or unknown promotion letter. A capital promotion letter is accepted.
    Move expected;
  };
  const Case cases[] = {
      {StartFen, false, "e2e4", makeMove(SqE2, SqE4)},
      {StartFen, false, "g1f3", makeMove(SqG1, SqF3)},
      {StartFen, false, "e2e5", NoMove},
      {StartFen, false, "e7e5", NoMove},  // Black's move, White to play
      {StartFen, false, "E2E4", NoMove},
      {StartFen, false, " e2e4", NoMove},
      {StartFen, false, "e2e4 ", NoMove},
      {StartFen, false, "", NoMove},
      {StartFen, false, "0000", NoMove},
      {castlingReady, false, "e1g1", makeCastlingMove(SqE1, SqH1)},
      {castlingReady, false, "e1c1", makeCastlingMove(SqE1, SqA1)},
      {castlingReady, false, "e1h1", NoMove},
      {castlingReady, true, "e1h1", makeCastlingMove(SqE1, SqH1)},
      {castlingReady, true, "e1g1", NoMove},
      // Without a castling right e1g1 could only be a king step, and it is not one.
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", true, "e1g1", NoMove},
      {promotion, false, "e7e8", NoMove},
      {promotion, false, "e7e8q", makePromotionMove(SqE7, SqE8, Queen)},
      {promotion, false, "e7e8Q", makePromotionMove(SqE7, SqE8, Queen)},
      {promotion, false, "e7e8N", makePromotionMove(SqE7, SqE8, Knight)},
      {promotion, false, "e7e8x", NoMove},
      {promotion, false, "e7e8qq", NoMove},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6", makeEnPassantMove(SqE5, SqD6)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseMove(at(c.fen, c.chess960), c.text), c.expected) << c.fen << " " << c.text;
}

// Every legal move reads back from its own text, in both notations.
TEST_F(NotationTest, EveryLegalMoveRoundTripsThroughItsText) {
  // The flag must match in the position and in uciMove, since parseMove reads castling in the
  // position's own notation. Here only the two castling moves are spelled differently: e1g1 and
  // e1c1 against e1h1 and e1a1.
  for (bool chess960 : {false, true}) {
    at("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", chess960);
    for (const ScoredMove& entry : MoveList(position))
      EXPECT_EQ(parseMove(position, uciMove(entry.move, chess960)), entry.move);
  }
}

// An origin is added only when another piece of the same kind can legally reach the target: the
// file letter if that tells them apart, else the rank digit, else both. With queens on a1, a3 and
// c1 going to c3, file a is shared with a3 and rank 1 with c1, so the text is Qa1c3.
TEST_F(NotationTest, ShortAlgebraicNotation) {
  struct Case {
    const char* fen;
    const char* uci;
    const char* san;
  };
  // The last two rows differ only in the h7 pawn. With it the king on g8 is shut in and the rook
  // mates; without it h7 is free and the move merely checks.
  const Case cases[] = {
      {StartFen, "e2e4", "e4"},
      {StartFen, "g1f3", "Nf3"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      // Two knights reach d7 from different files; two rooks on one file reach e2.
      {"1n2k3/8/5n2/8/8/8/8/4K3 b - - 0 1", "b8d7", "Nbd7"},
      {"7k/8/8/4R3/8/8/8/K3R3 w - - 0 1", "e1e2", "R1e2"},
      {"7k/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"6k1/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},
      // One rival shares the file and another the rank: the whole origin square.
      {"6k1/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1c3", "Qa1c3"},
      {"8/8/1k6/8/4Q2Q/8/8/K6Q w - - 0 1", "h4e1", "Qh4e1"},
      // The f3 knight also reaches d2 but is pinned to the king: no rival.
      {"4k3/8/8/8/4b3/5N2/8/1N5K w - - 0 1", "b1d2", "Nd2"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", "e8=Q+"},
      {"5r1k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7f8n", "exf8=N"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O"},
      {"2rkr3/2p1p3/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O#"},
      {"6k1/5ppp/8/8/8/8/8/K3R3 w - - 0 1", "e1e8", "Re8#"},
      {"6k1/5pp1/8/8/8/8/8/K3R3 w - - 0 1", "e1e8", "Re8+"},
  };
  for (const Case& c : cases) {
    at(c.fen);
    const Move m = parseMove(position, c.uci);
    // Stops at a row whose move does not parse, so that sanMove is not run on NoMove and the
    // failure names the faulty row.
    ASSERT_NE(m, NoMove) << c.fen << " " << c.uci;
    // Taken before sanMove runs. The + or # depends on the position after the move, yet the
    // caller's position must come back with the same text and key.
    const std::string before = position.toFen();
    const Key key = position.positionKey();
    EXPECT_EQ(sanMove(position, m), c.san) << c.fen;
    EXPECT_EQ(position.toFen(), before);
    EXPECT_EQ(position.positionKey(), key);
  }
  // The null move reads differently here than in uciMove, which writes 0000.
  EXPECT_EQ(sanMove(at(StartFen), NoMove), "(none)");
  EXPECT_EQ(sanMove(at(StartFen), NullMove), "(null)");
}

TEST_F(NotationTest, ScoreText) {
  // With this open window no score reaches either bound, so the text carries no bound suffix.
  constexpr Value NoAlpha = -InfiniteValue, NoBeta = InfiniteValue;
  struct Case {
    Value v, alpha, beta;
    const char* text;
  };
  // A pawn is 198 units, so 60 prints as 6000 / 198 = 30. Mate distances are counted in plies but
  // printed in moves: MateValue - 3 is three plies, hence mate 2, and two plies to being mated is
  // mate -1. A score equal to beta is already a lower bound, and one equal to alpha an upper
  // bound.
  const Case cases[] = {
      {0, NoAlpha, NoBeta, "cp 0"},
      {198, NoAlpha, NoBeta, "cp 100"},
      {-99, NoAlpha, NoBeta, "cp -50"},
      {-1, NoAlpha, NoBeta, "cp 0"},  // truncated toward zero
      {29899, NoAlpha, NoBeta, "cp 15100"},
      {-29899, NoAlpha, NoBeta, "cp -15100"},
      {29900, NoAlpha, NoBeta, "mate 50"},
      {-29900, NoAlpha, NoBeta, "mate -50"},
      {MateValue - 1, NoAlpha, NoBeta, "mate 1"},
      {MateValue - 3, NoAlpha, NoBeta, "mate 2"},
      {-MateValue + 2, NoAlpha, NoBeta, "mate -1"},
      {-MateValue, NoAlpha, NoBeta, "mate 0"},
      {50, 0, 50, "cp 25 lowerbound"},
      {60, 0, 50, "cp 30 lowerbound"},
      {0, 0, 50, "cp 0 upperbound"},
      {-10, 0, 50, "cp -5 upperbound"},
      {25, 0, 50, "cp 12"},
      {MateValue - 1, -100, 100, "mate 1 lowerbound"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(uciScore(c.v, c.alpha, c.beta), c.text) << c.v << " in " << c.alpha << ".." << c.beta;
}

}  // namespace
