// Pins, checks, legality, pseudo-legality of arbitrary move words, exchange values and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "movegen/movegen.h"
#include "support/positions.h"

namespace {

using namespace quenmoor_test;

class PositionRules : public EngineTablesTest {};

Move normal(const char* text) { return makeMove(square(text), square(text + 2)); }
Move promotion(const char* text, PieceType type) {
  return makePromotionMove(square(text), square(text + 2), type);
}
Move enPassant(const char* text) { return makeEnPassantMove(square(text), square(text + 2)); }
Move castling(const char* text) { return makeCastlingMove(square(text), square(text + 2)); }

TEST_F(PositionRules, PinnedPiecesAndDiscoveryCandidates) {
  // Bishop b4, rook e8 and queen h4 pin three white pieces; the knight on f6 alone blocks the
  // bishop a1's diagonal to the black king.
  Position position = positionFromFen("4r2k/8/5N2/8/1b2P2q/6P1/3N4/B3K3 w - - 0 1");
  EXPECT_EQ(position.pinnedPieces(), squares({"d2", "e4", "g3"}));
  EXPECT_EQ(position.discoveryCandidates(), squares({"f6"}));
  const CheckContext context(position);
  EXPECT_EQ(context.pinned, position.pinnedPieces());
  EXPECT_EQ(context.discoveryCandidates, squares({"f6"}));
  EXPECT_EQ(context.enemyKing, SqH8);
  EXPECT_EQ(context.checkSquares[Knight], squares({"f7", "g6"}));
  EXPECT_EQ(context.checkSquares[Pawn], squares({"g7"}));

  // Two pieces on the line pin neither.
  Position twoBlockers = positionFromFen("4r2k/8/8/8/4P3/8/4N3/4K3 w - - 0 1");
  EXPECT_EQ(twoBlockers.pinnedPieces(), 0u);
}

TEST_F(PositionRules, GivesCheck) {
  struct Case {
    const char* fen;
    Move move;
    bool expected;
  };
  const Case cases[] = {
      // A pawn push that opens the bishop's diagonal; one that stays on the rook's file.
      {"8/7k/8/8/8/3P4/8/1B2K3 w - - 0 1", normal("d3d4"), true},
      {"4k3/8/8/8/8/4P3/8/K3R3 w - - 0 1", normal("e3e4"), false},
      {"4k3/8/8/8/3p4/4P3/8/K3R3 w - - 0 1", normal("e3d4"), true},
      // A knight uncovering the rook; direct knight checks.
      {"4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1", normal("e2c3"), true},
      {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", normal("b5d6"), true},
      {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", normal("b5c7"), true},
      {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", normal("b5a7"), false},
      // A king leaving the rook's line uncovers it, moving along the line does not.
      {"8/8/8/8/R2K3k/8/8/8 w - - 0 1", normal("d4d5"), true},
      {"8/8/8/8/R2K3k/8/8/8 w - - 0 1", normal("d4e4"), false},
      // Promotions: the knight checks by itself; a new queen or rook checks through the square
      // the pawn has just left.
      {"8/1P1k4/8/8/8/8/8/4K3 w - - 0 1", promotion("b7b8", Knight), true},
      {"8/1P1k4/8/8/8/8/8/4K3 w - - 0 1", promotion("b7b8", Queen), false},
      {"8/6P1/8/8/8/6k1/8/K7 w - - 0 1", promotion("g7g8", Queen), true},
      {"8/6P1/8/8/8/6k1/8/K7 w - - 0 1", promotion("g7g8", Rook), true},
      {"8/6P1/8/8/8/6k1/8/K7 w - - 0 1", promotion("g7g8", Bishop), false},
      {"8/6P1/8/8/8/6k1/8/K7 w - - 0 1", promotion("g7g8", Knight), false},
      // Castling rooks landing on the enemy king's file.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", castling("e1h1"), true},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", castling("e1a1"), true},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", castling("e1h1"), false},
      // The rook checks along the first rank, through the square the king has left.
      {"8/8/8/8/8/8/8/2k1K2R w K - 0 1", castling("e1h1"), true},
      {"2k5/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", castling("e1b1"), false},
      {"3k4/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", castling("e1b1"), true},
      // En passant: the captured pawn's rank opens, or a diagonal through its square, or the
      // pawn itself checks.
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", enPassant("e5d6"), true},
      {"6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1", enPassant("e5d6"), true},
      {"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", enPassant("e5d6"), true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", enPassant("e5d6"), false},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen, true);
    const CheckContext context(position);
    EXPECT_EQ(position.givesCheck(c.move, context), c.expected) << c.fen << " " << c.move;
    // Making the move must agree, both in its incremental checkers and from scratch.
    UndoInfo record;
    position.makeMove(c.move, record, context, c.expected);
    EXPECT_EQ(position.checkers() != 0, c.expected) << c.fen;
    EXPECT_EQ(position.checkers(), position.computeCheckers()) << c.fen;
  }
}

TEST_F(PositionRules, IsLegal) {
  struct Case {
    const char* fen;
    Move move;
    bool expected;
  };
  const Case cases[] = {
      // En passant taking both pawns off the king's rank exposes it to the rook.
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", enPassant("b5c6"), false},
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", normal("b5b6"), true},
      {"8/8/8/1Pp4r/8/K7/8/4k3 w - c6 0 1", enPassant("b5c6"), true},
      // A pinned rook moves along the pin only.
      {"k3r3/8/8/8/8/8/4R3/4K3 w - - 0 1", normal("e2e5"), true},
      {"k3r3/8/8/8/8/8/4R3/4K3 w - - 0 1", normal("e2e8"), true},
      {"k3r3/8/8/8/8/8/4R3/4K3 w - - 0 1", normal("e2d2"), false},
      // A pinned bishop moves along its diagonal only.
      {"k7/8/8/8/7q/8/5B2/4K3 w - - 0 1", normal("f2g3"), true},
      {"k7/8/8/8/7q/8/5B2/4K3 w - - 0 1", normal("f2h4"), true},
      {"k7/8/8/8/7q/8/5B2/4K3 w - - 0 1", normal("f2e3"), false},
      // The king may not step onto an attacked square.
      {"k3r3/8/8/8/8/8/8/3K4 w - - 0 1", normal("d1e1"), false},
      {"k3r3/8/8/8/8/8/8/3K4 w - - 0 1", normal("d1c1"), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", castling("e1h1"), true},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen);
    EXPECT_EQ(position.isLegal(c.move, position.pinnedPieces()), c.expected)
        << c.fen << " " << c.move;
  }
}

TEST_F(PositionRules, IsPseudoLegal) {
  struct Case {
    const char* fen;
    Move move;
    bool expected;
  };
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* rookCheck = "4k3/8/8/8/8/1N6/8/r3K2R w K - 0 1";
  const Case cases[] = {
      {start, normal("g1f3"), true},
      {start, normal("e2e4"), true},
      {start, NoMove, false},
      {start, NullMove, false},
      {start, normal("c3d5"), false},                   // empty origin
      {start, normal("e7e5"), false},                   // the other side's piece
      {start, normal("a1a3"), false},                   // blocked slider
      {start, normal("d1d2"), false},                   // onto an own piece
      {start, normal("g1f3") | 0x1000, false},          // promotion bits on a normal move
      {start, castling("e1h1"), false},                 // path not empty
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", normal("e7e8"), false},  // a promotion needs its kind
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", promotion("e7e8", Queen), true},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", promotion("e7e8", Knight), true},
      // Pawn steps.
      {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", normal("e2e4"), false},
      {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", normal("e2e3"), false},
      {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", normal("d2e3"), true},
      {"rnbqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", normal("d2d3"), true},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", normal("d2e3"), false},
      {"4k3/8/n7/8/7P/8/8/4K3 w - - 0 1", normal("h4a6"), false},  // would wrap round the board
      {"4k3/8/8/8/7P/8/8/4K3 w - - 0 1", normal("h4h3"), false},   // backwards
      {"4k3/8/8/8/8/7P/8/4K3 w - - 0 1", normal("h3h5"), false},   // double step off rank 2
      {"4k3/8/8/8/8/8/7p/4K3 b - - 0 1", normal("h2h1"), false},
      {"4k3/p7/8/8/8/8/8/4K3 b - - 0 1", normal("a7a5"), true},
      // In check: only king moves off the line and captures or blocks of the checker.
      {rookCheck, normal("h1h2"), false},
      {rookCheck, normal("b3c1"), true},
      {rookCheck, normal("b3d2"), false},
      {rookCheck, normal("b3a1"), true},
      {rookCheck, normal("e1e2"), true},
      {rookCheck, normal("e1f1"), false},  // still on the rook's rank behind the king
      {rookCheck, castling("e1h1"), false},
      // Double check: king moves only.
      {"4r2k/8/8/8/1b6/8/8/4K1N1 w - - 0 1", normal("g1e2"), false},
      {"4r2k/8/8/8/1b6/8/8/4K1N1 w - - 0 1", normal("e1f1"), true},
      // Special moves are checked against the legal list.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", castling("e1h1"), true},
      {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", castling("e1h1"), false},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", enPassant("e5f6"), true},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", enPassant("e5d6"), false},
      {start, enPassant("e2d3"), false},
      {start, promotion("a2a3", Queen), false},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen);
    EXPECT_EQ(position.isPseudoLegal(c.move), c.expected) << c.fen << " " << c.move;
  }
}

TEST_F(PositionRules, LegalMovesAreAllPseudoLegalAndLegal) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "4r2k/8/8/8/1b6/8/8/4K1N1 w - - 0 1",
  };
  for (const char* fen : fens) {
    Position position = positionFromFen(fen);
    const Bitboard pinned = position.pinnedPieces();
    for (const ScoredMove& entry : MoveList(position)) {
      EXPECT_TRUE(position.isPseudoLegal(entry.move)) << fen << " " << entry.move;
      EXPECT_TRUE(position.isLegal(entry.move, pinned)) << fen << " " << entry.move;
    }
  }
}

TEST_F(PositionRules, ExchangeValue) {
  struct Case {
    const char* fen;
    Move move;
    Value expected;
  };
  const Case cases[] = {
      // Pawn takes a knight that a pawn defends.
      {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", normal("e4d5"), 817 - 198},
      // Queen takes a pawn that a pawn defends.
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", normal("d1d5"), 198 - 2521},
      // The rook behind ours joins in through the square the first one left.
      {"3r2k1/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", normal("d2d5"), 817},
      {"3r2k1/8/8/3n4/8/8/3R4/4K3 w - - 0 1", normal("d2d5"), 817 - 1270},
      // The king recaptures only when nothing defends the square.
      {"4k3/4p3/8/8/8/8/4R3/4R1K1 w - - 0 1", normal("e2e7"), 198},
      {"4k3/4p3/8/8/8/8/4R3/6K1 w - - 0 1", normal("e2e7"), 198 - 1270},
      // En passant takes the pawn beside the destination.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", enPassant("e5d6"), 198},
      {"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", enPassant("e5d6"), 0},
      // A quiet move onto a square a pawn attacks; castling is even.
      {"4k3/8/2p5/8/8/8/8/3QK3 w - - 0 1", normal("d1d5"), -2521},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", normal("d1d5"), 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", castling("e1h1"), 0},
      // Black recaptures with the pawn, not the queen, so White's rook cannot win it back.
      {"3qk3/8/4p3/3p4/8/2N5/8/3RK3 w - - 0 1", normal("c3d5"), 198 - 817},
      // A recapturing pawn uncovers the bishop behind it, which takes the rook in turn.
      {"4k3/5b2/4p3/3p4/8/2N5/8/3RK3 w - - 0 1", normal("c3d5"), 198 - 817},
      // White may go on capturing when it pays: knight and pawn for two pawns.
      {"4k3/8/4p3/3p4/8/2N5/8/3QK3 w - - 0 1", normal("c3d5"), 198 - 817 + 198},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen);
    EXPECT_EQ(position.exchangeValue(c.move), c.expected) << c.fen << " " << c.move;
  }
}

// The exchange played out on a scratch board, one capture at a time: attackers are found
// afresh by walking the rays over the board as it stands, each side takes with its least
// valuable attacker (the lowest square among equals) and may stand pat instead of capturing.
// A king takes only when nothing of the other side attacks the square with the king still on
// its origin, because a king capture that can be answered loses the king.
class ScratchExchange {
 public:
  explicit ScratchExchange(const Position& position) {
    for (Square s = SqA1; s <= SqH8; ++s) board[s] = position.pieceOn(s);
  }

  Value of(Move m, Color us) {
    const Square from = originOf(m);
    const Square to = destinationOf(m);
    Value captured = MidgamePieceValue[board[to]];
    if (isEnPassant(m)) {
      board[to - pawnPush(us)] = NoPiece;
      captured = MidgamePieceValue[Pawn];
    }
    board[to] = board[from];
    board[from] = NoPiece;
    return captured - bestCapture(to, ~us);
  }

 private:
  Bitboard attackers(Square to, Color side) const {
    Bitboard occupancy = 0, own = 0;
    for (Square s = SqA1; s <= SqH8; ++s) {
      if (board[s] == NoPiece) continue;
      occupancy |= SquareBit[s];
      if (colorOf(board[s]) == side) own |= SquareBit[s];
    }
    Bitboard found = 0;
    for (Square s = SqA1; s <= SqH8; ++s) {
      if (!(own & SquareBit[s])) continue;
      const PieceType t = typeOf(board[s]);
      const bool diagonal = t == Bishop || t == Queen;
      const bool straight = t == Rook || t == Queen;
      Bitboard reach = (t == Pawn || t == Knight || t == King) ? StepAttacks[board[s]][s] : 0;
      if (diagonal) reach |= slidingAttacks(BishopDirections, s, occupancy);
      if (straight) reach |= slidingAttacks(RookDirections, s, occupancy);
      if (reach & SquareBit[to]) found |= SquareBit[s];
    }
    return found;
  }

  // What the side gains from here on by capturing on the square, or 0 if it stands pat.
  Value bestCapture(Square to, Color side) {
    const Bitboard candidates = attackers(to, side);
    if (!candidates) return 0;
    Square from = NoSquare;
    for (PieceType t = Pawn; t <= King && from == NoSquare; ++t)
      for (Square s = SqA1; s <= SqH8; ++s)
        if ((candidates & SquareBit[s]) && typeOf(board[s]) == t) {
          from = s;
          break;
        }
    const Value gain = MidgamePieceValue[board[to]];
    if (typeOf(board[from]) == King) return attackers(to, ~side) ? 0 : gain;

    const Piece victim = board[to];
    board[to] = board[from];
    board[from] = NoPiece;
    const Value result = std::max(0, gain - bestCapture(to, ~side));
    board[from] = board[to];
    board[to] = victim;
    return result;
  }

  Piece board[SquareCount];
};

TEST_F(PositionRules, ExchangeValueMatchesAnExchangePlayedOutOnTheBoard) {
  // Random games from crowded positions, so that batteries, x-rays through pawns and
  // recapturing kings all come up; every legal move but castling is weighed both ways.
  const char* starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQ - 0 1",
      "2r2rk1/1b1qbppp/p2p1n2/1p2p3/4P3/1BNQ1N2/PPP2PPP/2KRR3 w - - 0 1",
  };
  std::mt19937 random(7);
  int weighed = 0;
  for (const char* start : starts) {
    for (int game = 0; game < 8; ++game) {
      Position position = positionFromFen(start);
      UndoInfo records[40];
      for (int ply = 0; ply < 40; ++ply) {
        const MoveList moves(position);
        if (moves.empty() || position.isDraw()) break;
        for (const ScoredMove& entry : moves) {
          if (isCastling(entry.move)) continue;
          ScratchExchange scratch(position);
          ASSERT_EQ(position.exchangeValue(entry.move),
                    scratch.of(entry.move, position.sideToMove()))
              << position.toFen() << " " << entry.move;
          ++weighed;
        }
        // Prefer captures, so that the games stay crowded around contested squares.
        std::vector<Move> captures;
        for (const ScoredMove& entry : moves)
          if (position.isCapture(entry.move)) captures.push_back(entry.move);
        const Move next = !captures.empty() && random() % 3
                            ? captures[random() % captures.size()]
                            : moves.begin()[random() % moves.size()].move;
        position.makeMove(next, records[ply]);
      }
    }
  }
  EXPECT_GT(weighed, 10000);
}

TEST_F(PositionRules, DrawByMaterialAndFiftyMoves) {
  struct Case {
    const char* fen;
    bool expected;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3BK3 b - - 0 1", true},
      {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", false},  // two knights: 1634 is beyond one bishop
      {"4kn2/8/8/8/8/8/8/3NK3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", false},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", true},
      // In check on the hundredth half-move: a draw unless it is mate.
      {"4k3/8/8/8/8/8/8/4R1K1 b - - 100 80", true},
      {"R3k3/8/4K3/8/8/8/8/8 b - - 100 80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(positionFromFen(c.fen).isDraw(), c.expected) << c.fen;
}

// The mate test of the fifty-move rule asks the position's own move-word tests; the legal move
// list is the reference. Positions whose only legal moves are of one special kind come first,
// then random games, which run into checks, mates and stalemates often enough.
TEST_F(PositionRules, HasLegalMoveAgreesWithTheLegalList) {
  struct Case {
    const char* fen;
    bool chess960;
    bool expected;
  };
  const Case cases[] = {
      {"R3k3/8/4K3/8/8/8/8/8 b - - 0 1", false, false},            // mate
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", false, false},             // stalemate
      {"3r1r2/7k/8/1n1pP3/4K3/r7/8/8 w - d6 0 1", false, true},    // only exd6 en passant
      {"r6K/6P1/5n2/8/8/2k5/8/8 w - - 0 1", false, true},          // only the g8 promotions
      {"k7/8/b7/8/8/7p/r6P/6KR w H - 0 1", true, true},            // only castling
  };
  for (const Case& c : cases) {
    const Position position = positionFromFen(c.fen, c.chess960);
    EXPECT_EQ(MoveList(position).empty(), !c.expected) << c.fen;
    EXPECT_EQ(position.hasLegalMove(), c.expected) << c.fen;
  }

  const char* starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
  };
  std::mt19937 random(11);
  int inCheck = 0;
  int ended = 0;
  for (const char* start : starts) {
    for (int game = 0; game < 40; ++game) {
      Position position = positionFromFen(start);
      UndoInfo records[120];
      for (int ply = 0; ply < 120; ++ply) {
        const MoveList moves(position);
        ASSERT_EQ(position.hasLegalMove(), !moves.empty()) << position.toFen();
        inCheck += position.inCheck();
        if (moves.empty()) {
          ++ended;
          break;
        }
        position.makeMove(moves.begin()[random() % moves.size()].move, records[ply]);
      }
    }
  }
  EXPECT_GT(inCheck, 200);
  EXPECT_GT(ended, 5);
}

TEST_F(PositionRules, DrawByRepetition) {
  Position position = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  UndoInfo records[5];
  const Move shuffle[] = {normal("g1f3"), normal("g8f6"), normal("f3g1"), normal("f6g8")};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(position.isDraw()) << i;
    position.makeMove(shuffle[i], records[i]);
  }
  // Back to the start position, four plies later.
  EXPECT_TRUE(position.isDraw());
  position.makeMove(normal("e2e4"), records[4]);
  EXPECT_FALSE(position.isDraw());
  position.unmakeMove(normal("e2e4"));

  // A pawn move in between cuts the repetition off.
  Position pawnMove = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  UndoInfo pawnRecords[7];
  const Move withPawn[] = {normal("g1f3"), normal("e7e6"), normal("f3g1"), normal("f8e7"),
                           normal("g1f3"), normal("e7f8"), normal("f3g1")};
  for (int i = 0; i < 7; ++i) pawnMove.makeMove(withPawn[i], pawnRecords[i]);
  // Same position as after 1... e6 2. Ng1 (four plies back), with the same side to move.
  EXPECT_TRUE(pawnMove.isDraw());

  // Null moves: the keys match the start position again, but no repetition reaches across.
  Position nulls = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const Key startKey = nulls.positionKey();
  NullMoveBackup backups[2];
  UndoInfo nullRecords[2];
  nulls.makeMove(normal("g1f3"), nullRecords[0]);
  nulls.makeNullMove(backups[0]);
  nulls.makeMove(normal("f3g1"), nullRecords[1]);
  nulls.makeNullMove(backups[1]);
  EXPECT_EQ(nulls.positionKey(), startKey);
  EXPECT_FALSE(nulls.isDraw());
}

}  // namespace
