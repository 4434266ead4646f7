// Move generation: the exact order of each kind on small hand-worked positions, how the kinds
// partition the moves, and, over many random games in both castling notations, that every
// list agrees with an independent test of every move word and that making and unmaking the
// generated moves keeps the incremental state equal to a recomputation.

#include "movegen/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "movegen/notation.h"
#include "support/positions.h"

namespace {

class MoveGenerationTest : public quenmoor_test::EngineTablesTest {
 protected:
  void setUp(const std::string& fen, bool chess960 = false) {
    ASSERT_TRUE(position.setFromFen(fen, chess960)) << fen;
  }

  Position position;
};

template <GenerationKind Kind>
std::vector<Move> generated(const Position& position) {
  // On the heap, so that the address sanitizer sees a write past the end.
  std::vector<ScoredMove> moves(MaxMoves);
  const ScoredMove* last = generateMoves<Kind>(position, moves.data());
  std::vector<Move> result;
  for (const ScoredMove* m = moves.data(); m != last; ++m) result.push_back(m->move);
  return result;
}

std::vector<Move> generated(const Position& position, GenerationKind kind) {
  switch (kind) {
    case GenCaptures: return generated<GenCaptures>(position);
    case GenQuiets: return generated<GenQuiets>(position);
    case GenQuietChecks: return generated<GenQuietChecks>(position);
    case GenEvasions: return generated<GenEvasions>(position);
    case GenNonEvasions: return generated<GenNonEvasions>(position);
    case GenLegal: return generated<GenLegal>(position);
  }
  return {};
}

std::string texts(const std::vector<Move>& moves, bool chess960 = false) {
  std::string text;
  for (Move m : moves) {
    if (!text.empty()) text += ' ';
    text += uciMove(m, chess960);
  }
  return text;
}

std::set<Move> asSet(const std::vector<Move>& moves) { return {moves.begin(), moves.end()}; }

// ---------------------------------------------------------------------------------------------
// Order

TEST_F(MoveGenerationTest, PromotionsComeInDirectionOrderQueenFirst) {
  // The first capture direction of a white pawn leans toward file h.
  struct Case {
    const char* fen;
    GenerationKind kind;
    const char* pawnMoves;
  };
  const Case cases[] = {
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", GenNonEvasions,
       "b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", GenCaptures, "b7a8q b7b8q"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", GenQuiets, "b7a8r b7a8b b7a8n b7b8r b7b8b b7b8n"},
      {"r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", GenNonEvasions,
       "b7c8q b7c8r b7c8b b7c8n b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n"},
      // Black's first direction leans toward file a.
      {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1", GenNonEvasions,
       "b2a1q b2a1r b2a1b b2a1n b2c1q b2c1r b2c1b b2c1n b2b1q b2b1r b2b1b b2b1n"},
  };
  for (const Case& c : cases) {
    setUp(c.fen);
    std::vector<Move> moves;
    for (Move m : generated(position, c.kind))
      if (typeOf(position.movedPiece(m)) == Pawn) moves.push_back(m);
    EXPECT_EQ(texts(moves), c.pawnMoves) << c.fen << " kind " << c.kind;
  }
}

TEST_F(MoveGenerationTest, EachKindWritesInItsFixedOrder) {
  struct Case {
    const char* fen;
    GenerationKind kind;
    const char* moves;
  };
  const Case cases[] = {
      // Pawn pushes, double pushes, the knight's targets from a1 upward, the rooks in list
      // order, the king, then castling (printed as the king's step). The queen side is shut by
      // the knight.
      {"4k3/8/8/8/8/8/P6P/RN2K2R w KQ - 0 1", GenNonEvasions,
       "a2a3 h2h3 a2a4 h2h4 b1d2 b1a3 b1c3 h1f1 h1g1 e1d1 e1f1 e1d2 e1e2 e1f2 e1g1"},
      {"4k3/8/8/8/8/8/P6P/RN2K2R w KQ - 0 1", GenQuiets,
       "a2a3 h2h3 a2a4 h2h4 b1d2 b1a3 b1c3 h1f1 h1g1 e1d1 e1f1 e1d2 e1e2 e1f2 e1g1"},
      // Captures: ordinary pawn captures in both directions, en passant, then the pieces.
      {"4k3/8/8/2pPp3/3P4/2n1n3/5n2/4K2R w - c6 0 1", GenCaptures, "d4e5 d4c5 d5c6 e1f2"},
      // The rook checks along the e-file: king steps (not e2, on the rook's line), then a
      // knight and a bishop interpose.
      {"4r2k/8/8/8/8/2N5/8/4K2B w - - 0 1", GenEvasions,
       "e1d1 e1f1 e1d2 e1f2 c3e2 c3e4 h1e4"},
      // Pawns against a rook on the fourth rank: single pushes that block, the double push
      // that blocks (d2d3 does not), the capture of the checker, then the knight's two answers.
      // The king may not step to g4, which the rook sees through it.
      {"7k/8/1N6/8/r6K/1PP5/3P4/8 w - - 0 1", GenEvasions,
       "h4g3 h4h3 h4g5 h4h5 b3b4 c3c4 d2d4 b3a4 b6a4 b6c4"},
      // Promotions answer a check on the back rank: captures of the checker in the first
      // direction, then the second, then the push that blocks.
      {"2r4K/1P1P4/8/8/8/8/8/k7 w - - 0 1", GenEvasions,
       "h8g7 h8h7 b7c8q b7c8r b7c8b b7c8n d7c8q d7c8r d7c8b d7c8n d7d8q d7d8r d7d8b d7d8n"},
      // Double check: the king alone, though the bishop could take the knight.
      {"4r2k/8/8/8/8/5n2/6B1/4K3 w - - 0 1", GenEvasions, "e1d1 e1f1 e1d2 e1f2"},
      // The knight shields the rook's line to the king: all its quiet moves uncover a check,
      // lowest target first; then a pawn push that checks and a bishop move that does.
      {"4k3/8/5P2/8/8/7B/4N3/4R1K1 w - - 0 1", GenQuietChecks,
       "e2c1 e2c3 e2g3 e2d4 e2f4 f6f7 h3d7"},
      // Castling is kept because its rook lands on the king's file.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", GenQuietChecks, "h1f1 h1h8 e1g1"},
      // The b2 pawn shields the bishop's diagonal: both its pushes uncover a check and join the
      // direct check h5h6, singles before doubles; the promotion checks only as a knight.
      {"8/4P1k1/8/7P/8/8/1P6/B3K3 w - - 0 1", GenQuietChecks, "b2b3 h5h6 b2b4 e7e8n"},
      // The legal filter puts the last move in the place of each one it drops: the pinned
      // rook's sideways moves give way to the king's moves and the rook's far file squares.
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", GenLegal,
       "e1f2 e1d2 e1f1 e1d1 e2e8 e2e7 e2e6 e2e3 e2e4 e2e5"},
  };
  for (const Case& c : cases) {
    setUp(c.fen);
    EXPECT_EQ(texts(generated(position, c.kind)), c.moves) << c.fen << " kind " << c.kind;
  }
}

// ---------------------------------------------------------------------------------------------
// Castling

TEST_F(MoveGenerationTest, CastlingNeedsAnEmptyPathAndUnattackedKingSquares) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* castlings;  // in the position's own notation
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1 e1c1"},
      // An attacked f1 or d1 stops that side. Only the king's squares count, so an attack on
      // b1 stops nothing.
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, "e1c1"},
      {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", false, "e1g1"},
      {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", false, "e1g1 e1c1"},
      // In check castling is no evasion.
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", false, ""},
      // Chess960: king b1, rook a1; the king goes to c1 and is written taking the rook.
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1"},
      {"4k3/8/8/8/8/8/2r5/RK6 w A - 0 1", true, ""},
      // The king already stands on g1: only the rook moves.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, "g1h1"},
      // The castling rook on b1 hides the queen on a1 from c1, where the king would land.
      {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", true, ""},
      // So it does in standard notation, where a FEN may grant the right to that inner rook.
      {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", false, ""},
  };
  for (const Case& c : cases) {
    setUp(c.fen, c.chess960);
    std::vector<Move> castlings;
    for (Move m : generated(position, position.inCheck() ? GenEvasions : GenNonEvasions))
      if (isCastling(m)) castlings.push_back(m);
    EXPECT_EQ(texts(castlings, c.chess960), c.castlings) << c.fen;
  }
}

// ---------------------------------------------------------------------------------------------
// Legality filter

TEST_F(MoveGenerationTest, LegalListDropsMovesThatExposeTheKing) {
  struct Case {
    const char* fen;
    const char* move;  // pseudo-legal here, but not legal
  };
  const Case cases[] = {
      // En passant would take both pawns off the fifth rank between the king and the rook.
      {"8/8/8/K1pP3r/8/8/8/4k3 w - c6 0 1", "d5c6"},
      // A pinned knight, a pinned bishop leaving its line, a king stepping into a pawn's attack.
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3"},
      {"4k3/8/8/1b6/8/3B4/8/5K2 w - - 0 1", "d3e4"},
      {"4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1e2"},
  };
  for (const Case& c : cases) {
    setUp(c.fen);
    const std::vector<Move> pseudo = generated(position, GenNonEvasions);
    const Move m = *std::find_if(pseudo.begin(), pseudo.end(),
                                 [&](Move x) { return uciMove(x, false) == c.move; });
    EXPECT_FALSE(MoveList(position).contains(m)) << c.fen;
  }
}

// Ten queens could in principle make more moves than a list holds, so such positions are
// generated through a scratch array and copied. Nothing may be lost or written past the end.
TEST_F(MoveGenerationTest, PositionsWithManyQueensListEveryMove) {
  setUp("3Q2bk/Q5pp/2Q1Q3/7Q/1Q3Q2/3Q4/2K5/Q5Q1 w - - 0 1");
  const MoveList legal(position);
  EXPECT_EQ(legal.size(), legalMoveCount(position));
  EXPECT_GT(legal.size(), 200);
  const Bitboard pinned = position.pinnedPieces();
  for (int word = 0; word < 0x10000; ++word)
    ASSERT_EQ(position.isPseudoLegal(word) && position.isLegal(word, pinned), legal.contains(word))
        << uciMove(word, false);
  EXPECT_EQ(generated(position, GenCaptures).size() + generated(position, GenQuiets).size(),
            generated(position, GenNonEvasions).size());
}

// ---------------------------------------------------------------------------------------------
// Random games

struct GameStart {
  const char* fen;
  bool chess960;
};

const GameStart GameStarts[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 1", true},
    {"2rkqbnr/p1pppppp/2b5/1pn5/1P3P1Q/2B5/P1PPP1PP/1NRK1BNR w HChc - 0 1", true},
    {"rkq1rb1n/ppppp1pp/1n6/5p2/PPb2P2/8/1KPPP1PP/R1NQRBBN w ea - 0 1", true},
    {"1r2k1r1/8/8/8/8/8/8/R3K2R w GBga - 0 1", true},
};

// Plays seeded random legal games from every start. `visit` sees each position before its
// move is chosen; after each game every move is unmade and the start must be back exactly.
template <typename Visit>
void playRandomGames(int gamesPerStart, int maxPlies, Visit visit) {
  std::mt19937 random(20240601);
  for (const GameStart& start : GameStarts) {
    Position position;
    ASSERT_TRUE(position.setFromFen(start.fen, start.chess960)) << start.fen;
    const std::string startFen = position.toFen();
    const Key startKey = position.positionKey();
    for (int game = 0; game < gamesPerStart; ++game) {
      std::vector<UndoInfo> records(maxPlies);
      std::vector<Move> played;
      for (int ply = 0; ply < maxPlies; ++ply) {
        visit(position);
        const MoveList moves(position);
        if (moves.empty()) break;
        const Move m = moves.begin()[random() % moves.size()].move;
        position.makeMove(m, records[ply]);
        played.push_back(m);
      }
      while (!played.empty()) {
        position.unmakeMove(played.back());
        played.pop_back();
      }
      ASSERT_EQ(position.toFen(), startFen);
      ASSERT_EQ(position.positionKey(), startKey);
      ASSERT_TRUE(position.isConsistent()) << startFen;
    }
  }
}

TEST_F(MoveGenerationTest, IncrementalStateMatchesRecomputationThroughRandomGames) {
  playRandomGames(40, 120, [](Position& position) {
    const std::string fen = position.toFen();
    ASSERT_TRUE(position.isConsistent()) << fen;
    EXPECT_EQ(position.positionKey(), position.computeKey()) << fen;
    EXPECT_EQ(position.pawnsKey(), position.computePawnKey()) << fen;
    EXPECT_EQ(position.materialSignature(), position.computeMaterialKey()) << fen;
    EXPECT_EQ(position.placementScore(), position.computePlacementScore()) << fen;
    EXPECT_EQ(position.nonPawnMaterial(White), position.computeNonPawnMaterial(White)) << fen;
    EXPECT_EQ(position.nonPawnMaterial(Black), position.computeNonPawnMaterial(Black)) << fen;
    EXPECT_EQ(position.checkers(), position.computeCheckers()) << fen;

    // The same board set up afresh from its text hashes alike.
    Position fresh;
    ASSERT_TRUE(fresh.setFromFen(fen, position.isChess960())) << fen;
    EXPECT_EQ(fresh.positionKey(), position.positionKey()) << fen;
  });
}

// The legal list against the moves themselves: a listed move never leaves the mover's king
// attacked, a generated move that was dropped always does, the check flag of each move is what
// making it shows, and the count without a list agrees.
TEST_F(MoveGenerationTest, LegalListHoldsExactlyTheMovesThatKeepTheKingSafe) {
  playRandomGames(20, 100, [](Position& position) {
    const std::string fen = position.toFen();
    const MoveList legal(position);
    EXPECT_EQ(legalMoveCount(position), legal.size()) << fen;

    const Color us = position.sideToMove();
    const CheckContext context(position);
    const std::vector<Move> pseudo =
        generated(position, position.inCheck() ? GenEvasions : GenNonEvasions);
    EXPECT_EQ(asSet(pseudo).size(), pseudo.size()) << "a move written twice in " << fen;
    for (const ScoredMove& entry : legal)
      EXPECT_TRUE(std::count(pseudo.begin(), pseudo.end(), entry.move)) << fen;

    for (Move m : pseudo) {
      const bool checks = position.givesCheck(m, context);
      UndoInfo record;
      position.makeMove(m, record);
      const bool kingSafe =
          !(position.attackersOf(position.kingSquare(us)) & position.pieces(~us));
      const bool checkGiven = position.inCheck();
      position.unmakeMove(m);
      EXPECT_EQ(legal.contains(m), kingSafe) << fen << " " << uciMove(m, true);
      if (kingSafe) {
        EXPECT_EQ(checks, checkGiven) << fen << " " << uciMove(m, true);
      }
    }
  });
}

// Out of check, captures and quiet moves split the full list; quiet checks are the quiet moves
// that check, apart from the king's own moves and promotions, which only partly count.
TEST_F(MoveGenerationTest, KindsPartitionTheMovesThroughRandomGames) {
  playRandomGames(20, 100, [](Position& position) {
    if (position.inCheck()) return;
    const std::string fen = position.toFen();
    const std::vector<Move> all = generated(position, GenNonEvasions);
    const std::vector<Move> captures = generated(position, GenCaptures);
    const std::vector<Move> quiets = generated(position, GenQuiets);
    std::set<Move> joined = asSet(captures);
    joined.insert(quiets.begin(), quiets.end());
    EXPECT_EQ(captures.size() + quiets.size(), all.size()) << fen;
    EXPECT_EQ(joined, asSet(all)) << fen;
    for (Move m : captures)
      EXPECT_TRUE(isPromotion(m) ? promotionTypeOf(m) == Queen : position.isCapture(m)) << fen;
    for (Move m : quiets)
      EXPECT_TRUE(isPromotion(m) ? promotionTypeOf(m) != Queen : !position.isCapture(m)) << fen;

    const CheckContext context(position);
    const Square king = position.kingSquare(position.sideToMove());
    const std::vector<Move> quietChecks = generated(position, GenQuietChecks);
    std::set<Move> expected, found;
    for (Move m : quiets)
      if (!isPromotion(m) && (originOf(m) != king || isCastling(m)) &&
          position.givesCheck(m, context))
        expected.insert(m);
    for (Move m : quietChecks) {
      EXPECT_TRUE(asSet(quiets).count(m) && position.givesCheck(m, context)) << fen;
      if (!isPromotion(m) && (originOf(m) != king || isCastling(m))) found.insert(m);
      if (isPromotion(m)) {
        EXPECT_EQ(promotionTypeOf(m), Knight) << fen;
      }
    }
    EXPECT_EQ(found, expected) << fen;
  });
}

// Any 16-bit word that the validity test and the legality test both accept is in the legal
// list, and nothing else is: the tests that guard moves from the transposition table and the
// killer slots agree with the generator.
TEST_F(MoveGenerationTest, EveryMoveWordPassesTheChecksExactlyWhenListed) {
  int visited = 0;
  playRandomGames(1, 60, [&](Position& position) {
    if (visited++ % 10) return;
    const MoveList legal(position);
    const Bitboard pinned = position.pinnedPieces();
    for (int word = 0; word < 0x10000; ++word) {
      const bool accepted = position.isPseudoLegal(word) && position.isLegal(word, pinned);
      if (accepted != legal.contains(word)) {
        ADD_FAILURE() << position.toFen() << " word " << word << " " << uciMove(word, true)
                      << (accepted ? " accepted but not listed" : " listed but refused");
        return;
      }
    }
  });
}

}  // namespace
