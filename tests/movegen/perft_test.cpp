// Leaf counts of the legal move tree against published counts. Any missing, extra or
// misordered-but-illegal move anywhere in the tree changes them.

#include <gtest/gtest.h>

#include <cstdint>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "movegen/movegen.h"
#include "support/positions.h"

namespace {

struct PerftCase {
  const char* fen;
  int plies;
  uint64_t leaves;
};

class PerftTest : public quenmoor_test::EngineTablesTest {
 protected:
  static void expectCounts(const PerftCase* cases, size_t count, bool chess960) {
    for (size_t i = 0; i < count; ++i) {
      const PerftCase& c = cases[i];
      Position position;
      ASSERT_TRUE(position.setFromFen(c.fen, chess960)) << c.fen;
      const std::string before = position.toFen();
      EXPECT_EQ(perft(position, c.plies * OnePly), c.leaves) << c.fen << " at " << c.plies;
      EXPECT_EQ(position.toFen(), before) << "perft must leave the position as it found it";
    }
  }
};

TEST_F(PerftTest, StandardPositions) {
  static const PerftCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
      // Castling both ways, promotions, en passant and pins all at once.
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", 1, 48},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", 2, 2039},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", 3, 97862},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", 4, 4085603},
      // En passant along a rank with the kings and a rook on it.
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 1, 14},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 2, 191},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 3, 2812},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", 1, 6},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", 2, 264},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", 3, 9467},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -", 4, 422333},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 1, 44},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 2, 1486},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 3, 62379},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", 1, 46},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", 2, 2079},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", 3, 89890},
      // Black pawns about to promote on every side of a boxed-in king.
      {"8/ppp3p1/8/8/3p4/5Q2/1ppp2K1/brk4n w - -", 4, 134167},
      // Nine black queens: more moves than the plain bound lets a list take directly.
      {"8/6kR/8/8/8/bq6/1rqqqqqq/K1nqnbrq b - -", 1, 7},
      {"8/6kR/8/8/8/bq6/1rqqqqqq/K1nqnbrq b - -", 2, 52},
      {"8/6kR/8/8/8/bq6/1rqqqqqq/K1nqnbrq b - -", 3, 4593},
      {"8/6kR/8/8/8/bq6/1rqqqqqq/K1nqnbrq b - -", 4, 50268},
      // Checks from slider alignments that no game reaches, and en passant under check.
      {"3R4/8/q4k2/2B5/1NK5/3b4/8/8 w - -", 3, 2854},
      {"2Nq4/2K5/1b6/8/7R/3k4/7P/8 w - -", 3, 1217},
      {"5R2/2P5/8/4k3/8/3rK2r/8/8 w - -", 3, 1030},
      {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3", 1, 6},
      {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3", 3, 711},
      {"1b1k4/8/8/1rPpK3/8/8/8/8 w - d6", 1, 5},
      {"1b1k4/8/8/1rPpK3/8/8/8/8 w - d6", 3, 555},
      {"rnbqk1nr/bb3p1p/1q2r3/2pPp3/3P4/7P/1PP1NpPP/R1BQKBNR w KQkq c6", 1, 2},
      {"rnbqk1nr/bb3p1p/1q2r3/2pPp3/3P4/7P/1PP1NpPP/R1BQKBNR w KQkq c6", 3, 2528},
      // A queen-side right whose king stands on h8.
      {"r2r3k/p7/3p4/8/8/P6P/8/R3K2R b KQq -", 4, 64639},
  };
  expectCounts(cases, std::size(cases), false);
}

// Castling with the king and rooks anywhere on the back rank: the king may not move at all,
// the rook may stand on the king's destination, and an enemy piece may wait behind the rook.
TEST_F(PerftTest, Chess960Positions) {
  static const PerftCase cases[] = {
      {"r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq -", 4, 285754},
      {"r1k2r1q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K2R1Q w KQkq -", 4, 541480},
      {"8/8/8/4B2b/6nN/8/5P2/2R1K2k w Q -", 4, 118388},
      {"2r5/8/8/8/8/8/6PP/k2KR3 w K -", 4, 57700},
      {"4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ -", 4, 405636},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -", 4, 326672},
      {"n1rkqbbr/p1pp1pp1/np2p2p/8/8/N4PP1/PPPPP1BP/N1RKQ1BR w HChc -", 4, 494690},
      {"2rnbkrb/pqppppp1/1pn5/7p/2P5/P1R5/QP1PPPPP/1N1NBKRB w Ggc -", 4, 434635},
      {"nbrn1krq/ppp1p2p/6b1/3p1pp1/8/4N1PP/PPPPPP2/NBR1BRKQ w gc -", 5, 22667987},
      {"nqbbrknr/2ppp2p/pp4p1/5p2/7P/3P1P2/PPPBP1P1/NQ1BRKNR w HEhe -", 4, 276569},
      {"2rkqbnr/p1pppppp/2b5/1pn5/1P3P1Q/2B5/P1PPP1PP/1NRK1BNR w HChc -", 4, 840025},
      {"1qrkrnbb/1p1p1ppp/pnp1p3/8/3PP3/P6P/1PP2PP1/NQRKRNBB w ECec -", 4, 511444},
      {"nbrkqr1n/1pppp2p/p4pp1/2Bb4/5P2/6P1/PPPPP2P/NBRKQ1RN w Cfc -", 4, 677876},
      {"rnqb1nkr/p1pbp1pp/8/1pPp1p2/P2P4/8/1P2PPPP/RNQBBNKR w HAha -", 4, 632796},
      {"rnbnkbqr/1pp3pp/3p4/p3pp2/3P2P1/2N1N3/PPP1PP1P/R1B1KBQR w HAha -", 4, 1095472},
      {"bq1rknrb/pppppp1p/4n3/6p1/4P1P1/3P1P2/PPP4P/BQRNKNRB w GCg -", 5, 10606831},
      {"bbrnknrq/1pp3pp/p2p1p2/4p3/P7/1P2N3/2PPPPPP/BBRN1RKQ w gc -", 4, 326175},
      {"1rnbkrbn/1qp1pppp/3p4/pp6/4P3/1NP4P/PP1P1PP1/QR1BKRBN w FBfb -", 4, 404761},
      {"rnkrbbnq/p1p3pp/5p2/1p1pp3/P7/1PN2P2/2PPP1PP/R1KRBBNQ w DAda -", 4, 683167},
      {"rqb1nnrb/2ppkppp/1p2p3/p7/2PPP3/1P6/P4PPP/RQBKNNRB w GA -", 4, 570647},
      {"rbbkn1nr/1ppp2pp/p3p3/2q2p2/3P4/6P1/PPPBPP1P/RB1KNQNR w HAha -", 4, 1015099},
      {"brkbqnrn/2pp1ppp/8/1p2p3/Pp2N3/8/2PPPPPP/BRKBQNR1 w GBgb -", 4, 757837},
      {"rkq1rb1n/ppppp1pp/1n6/5p2/PPb2P2/8/1KPPP1PP/R1NQRBBN w ea -", 5, 16461795},
      {"rkqrb1nb/1ppp1ppp/p7/4p3/5n2/3P2N1/PPPQPPPP/RK1RB1NB w DAda -", 4, 513628},
      {"rbkrb1qn/1pp1ppp1/3pn2p/pP6/8/4N1P1/P1PPPP1P/RBKRB1QN w DAda -", 4, 338832},
  };
  expectCounts(cases, std::size(cases), true);
}

TEST_F(PerftTest, CountingLeavesThePositionExactlyAsItWas) {
  // The count plays its moves with the light make, which skips keys and scores; unmaking
  // must still bring back every field, since the position is used again afterwards.
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
                          "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
                          "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1"}) {
    Position position;
    ASSERT_TRUE(position.setFromFen(fen)) << fen;
    const Key key = position.positionKey(), pawnKey = position.pawnsKey(),
              materialKey = position.materialSignature();
    const Score placement = position.placementScore();
    perft(position, 3 * OnePly);
    EXPECT_EQ(position.toFen(), fen);
    EXPECT_EQ(position.positionKey(), key) << fen;
    EXPECT_EQ(position.pawnsKey(), pawnKey) << fen;
    EXPECT_EQ(position.materialSignature(), materialKey) << fen;
    EXPECT_EQ(position.placementScore(), placement) << fen;
    EXPECT_TRUE(position.isConsistent()) << fen;
  }
}

TEST_F(PerftTest, DepthBelowOnePlyCountsThePositionItself) {
  Position position;
  ASSERT_TRUE(position.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_EQ(perft(position, 0), 1u);
  EXPECT_EQ(perft(position, -OnePly), 1u);
  EXPECT_EQ(perft(position, 1), 1u);
}

}  // namespace
