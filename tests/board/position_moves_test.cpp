// Making and unmaking moves: every kind of move leaves the same state as setting the resulting
// position up from its FEN text, unmaking restores the position exactly, and the key foreseen
// before a move is the key it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "movegen/movegen.h"
#include "support/positions.h"

namespace {

using namespace quenmoor_test;

class PositionMoves : public EngineTablesTest {};

enum class Kind { Normal, Promotion, EnPassant, Castling };

// "e2e4" style text; for castling the second square is the rook's.
Move buildMove(Kind kind, const char* text, PieceType promotion = Queen) {
  const Square from = square(text);
  const Square to = square(text + 2);
  switch (kind) {
    case Kind::Promotion: return makePromotionMove(from, to, promotion);
    case Kind::EnPassant: return makeEnPassantMove(from, to);
    case Kind::Castling: return makeCastlingMove(from, to);
    case Kind::Normal: break;
  }
  return makeMove(from, to);
}

// Everything observable about a position; piece lists as sets, since a capture and its undo
// may reorder them.
struct Snapshot {
  std::string fen;
  Key positionKey, pawnsKey, materialSignature;
  Score placementScore;
  Value whiteMaterial, blackMaterial;
  Bitboard checkers;
  int castlingRights, fiftyMoveCounter, pliesSinceNull;
  Square enPassantSquare;
  PieceType capturedPieceType;
  const UndoInfo* record;
  std::array<Piece, 64> board;
  std::array<Bitboard, 7> byType;
  std::array<Bitboard, 2> byColor;
  std::vector<std::vector<Square>> lists;

  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Position& p) {
  Snapshot s{p.toFen(), p.positionKey(), p.pawnsKey(), p.materialSignature(),
             p.placementScore(), p.nonPawnMaterial(White), p.nonPawnMaterial(Black),
             p.checkers(), p.castlingRights(), p.fiftyMoveCounter(), p.pliesSinceNull(),
             p.enPassantSquare(), p.capturedPieceType(), p.undoInfo(), {}, {}, {}, {}};
  for (Square sq = SqA1; sq <= SqH8; ++sq) s.board[sq] = p.pieceOn(sq);
  for (PieceType t = NoPieceType; t <= King; ++t) s.byType[t] = p.pieces(t);
  s.byColor = {p.pieces(White), p.pieces(Black)};
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= King; ++t) {
      const Square* list = p.pieceList(c, t);
      std::vector<Square> squares(list, list + p.pieceCount(c, t));
      EXPECT_EQ(list[p.pieceCount(c, t)], NoSquare);
      std::sort(squares.begin(), squares.end());
      s.lists.push_back(squares);
    }
  return s;
}

// The state kept incrementally must be what setting the position up from scratch gives.
void expectSameAsFreshSetUp(const Position& p, const std::string& context) {
  ASSERT_TRUE(p.isConsistent()) << context;
  Position fresh;
  ASSERT_TRUE(fresh.setFromFen(p.toFen(), p.isChess960())) << context << ": " << p.toFen();
  EXPECT_EQ(p.positionKey(), fresh.positionKey()) << context;
  EXPECT_EQ(p.pawnsKey(), fresh.pawnsKey()) << context;
  EXPECT_EQ(p.materialSignature(), fresh.materialSignature()) << context;
  EXPECT_EQ(p.placementScore(), fresh.placementScore()) << context;
  EXPECT_EQ(p.nonPawnMaterial(White), fresh.nonPawnMaterial(White)) << context;
  EXPECT_EQ(p.nonPawnMaterial(Black), fresh.nonPawnMaterial(Black)) << context;
  EXPECT_EQ(p.checkers(), fresh.checkers()) << context;
  EXPECT_EQ(p.castlingRights(), fresh.castlingRights()) << context;
  EXPECT_EQ(p.enPassantSquare(), fresh.enPassantSquare()) << context;
}

TEST_F(PositionMoves, EveryKindOfMoveGivesTheExpectedPosition) {
  struct Case {
    const char* fen;
    bool chess960;
    Kind kind;
    const char* move;
    PieceType promotion;
    const char* expected;  // without the full-move number, which moves do not change
  };
  const char* castlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const char* promotionFen = "r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1";
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, Kind::Normal, "g1f3",
       Queen, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1"},
      // A double step sets no en-passant square unless an enemy pawn can take.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, Kind::Normal, "e2e4",
       Queen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0"},
      {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3", false, Kind::Normal, "e2e4",
       Queen, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0"},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", false, Kind::EnPassant,
       "d4e3", Queen, "rnbqkbnr/ppp1pppp/8/8/8/4p3/PPPP1PPP/RNBQKBNR w KQkq - 0"},
      // 1. e4 a6 2. e5 d5: d6 is set, and the next move clears it again.
      {"rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", false, Kind::Normal, "d7d5",
       Queen, "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0"},
      {"rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", false, Kind::Normal, "g1f3",
       Queen, "rnbqkbnr/1pp1pppp/p7/3pP3/8/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1"},
      // Captures, of a pawn and of a piece.
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", false, Kind::Normal, "e4d5",
       Queen, "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0"},
      {"r1bqkbnr/pppppppp/8/4n3/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 5 4", false, Kind::Normal, "d4e5",
       Queen, "r1bqkbnr/pppppppp/8/4P3/8/8/PPP1PPPP/RNBQKBNR b KQkq - 0"},
      // Rights: a rook capture on h8 and a rook leaving h1; a king move spends both.
      {castlingFen, false, Kind::Normal, "h1h8", Queen, "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0"},
      {castlingFen, false, Kind::Normal, "e1e2", Queen, "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1"},
      {castlingFen, false, Kind::Normal, "a1b1", Queen, "r3k2r/8/8/8/8/8/8/1R2K2R b Kkq - 1"},
      // Castling, both sides and both colours.
      {castlingFen, false, Kind::Castling, "e1h1", Queen, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1"},
      {castlingFen, false, Kind::Castling, "e1a1", Queen, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, Kind::Castling, "e8h8", Queen,
       "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, Kind::Castling, "e8a8", Queen,
       "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1"},
      // Chess960: king and rook on each other's squares, or the king already on its target.
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, Kind::Castling, "f1g1", Queen,
       "4k3/8/8/8/8/8/8/5RK1 b - - 1"},
      {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", true, Kind::Castling, "d1c1", Queen,
       "4k3/8/8/8/8/8/8/2KR4 b - - 1"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, Kind::Castling, "b1a1", Queen,
       "4k3/8/8/8/8/8/8/2KR4 b - - 1"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, Kind::Castling, "g1h1", Queen,
       "4k3/8/8/8/8/8/8/5RK1 b - - 1"},
      {"1r4kr/8/8/8/8/8/8/4K3 b bh - 0 1", true, Kind::Castling, "g8b8", Queen,
       "2kr3r/8/8/8/8/8/8/4K3 w - - 1"},
      // Every promotion piece, with and without capture; a capture on a8 spends Black's right.
      {promotionFen, false, Kind::Promotion, "b7b8", Queen, "rQ2k3/8/8/8/8/8/8/4K3 b q - 0"},
      {promotionFen, false, Kind::Promotion, "b7b8", Rook, "rR2k3/8/8/8/8/8/8/4K3 b q - 0"},
      {promotionFen, false, Kind::Promotion, "b7b8", Bishop, "rB2k3/8/8/8/8/8/8/4K3 b q - 0"},
      {promotionFen, false, Kind::Promotion, "b7b8", Knight, "rN2k3/8/8/8/8/8/8/4K3 b q - 0"},
      {promotionFen, false, Kind::Promotion, "b7a8", Queen, "Q3k3/8/8/8/8/8/8/4K3 b - - 0"},
      {promotionFen, false, Kind::Promotion, "b7a8", Knight, "N3k3/8/8/8/8/8/8/4K3 b - - 0"},
      {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", false, Kind::Promotion, "g2h1", Rook,
       "4k3/8/8/8/8/8/8/4K2r w - - 0"},
      // Checks: direct, discovered, by castling, by en passant along the rank.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, Kind::Normal, "a1a8", Queen,
       "R3k3/8/8/8/8/8/8/4K3 b - - 1"},
      {"4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1", false, Kind::Normal, "e2c3", Queen,
       "4k3/8/8/8/8/2N5/8/4RK2 b - - 1"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", false, Kind::Castling, "e1h1", Queen,
       "5k2/8/8/8/8/8/8/5RK1 b - - 1"},
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", false, Kind::EnPassant, "e5d6", Queen,
       "8/8/3P4/R6k/8/8/8/4K3 b - - 0"},
  };

  for (const Case& c : cases) {
    const std::string label = std::string(c.fen) + " " + c.move;
    Position position;
    ASSERT_TRUE(position.setFromFen(c.fen, c.chess960)) << label;
    const Snapshot before = snapshot(position);
    const Move m = buildMove(c.kind, c.move, c.promotion);

    UndoInfo record;
    position.makeMove(m, record);
    EXPECT_EQ(withoutFullMove(position.toFen()), c.expected) << label;
    EXPECT_EQ(position.undoInfo(), &record) << label;
    expectSameAsFreshSetUp(position, label);

    position.unmakeMove(m);
    EXPECT_TRUE(snapshot(position) == before) << label << " -> " << position.toFen();
    EXPECT_TRUE(position.isConsistent()) << label;
  }
}

// Move generation walks the piece lists, so their order is part of the position: a removed
// piece's slot is filled by the last piece of its list, and a piece put back (a capture or a
// promotion taken back) joins the end. Castling keeps every slot.
TEST_F(PositionMoves, PieceListsKeepTheirOrderRules) {
  auto list = [](const Position& p, Color c, PieceType t) {
    return std::vector<Square>(p.pieceList(c, t), p.pieceList(c, t) + p.pieceCount(c, t));
  };
  using Squares = std::vector<Square>;
  struct Case {
    const char* fen;
    Move move;
    Color color;
    PieceType type;
    Squares set, made, unmade;  // the list after set-up, after the move, after its undo
  };
  const Case cases[] = {
      // Knights listed in FEN order d4, b1, g1; the one on d4 is taken.
      {"4k3/8/8/4p3/3N4/8/8/1N4NK b - - 0 1", makeMove(SqE5, SqD4), White, Knight,
       {SqD4, SqB1, SqG1}, {SqG1, SqB1}, {SqG1, SqB1, SqD4}},
      {"4k3/8/8/8/1pPp4/8/8/4K3 b - c3 0 1", makeEnPassantMove(SqD4, SqC3), Black, Pawn,
       {SqB4, SqD4}, {SqB4, SqC3}, {SqB4, SqD4}},
      // The promoting pawn leaves the pawn list and joins the end of the queen list.
      {"4k3/1P6/8/8/8/Q7/P6P/4K3 w - - 0 1", makePromotionMove(SqB7, SqB8, Queen), White, Pawn,
       {SqB7, SqA2, SqH2}, {SqH2, SqA2}, {SqH2, SqA2, SqB7}},
      {"4k3/1P6/8/8/8/Q7/P6P/4K3 w - - 0 1", makePromotionMove(SqB7, SqB8, Queen), White, Queen,
       {SqA3}, {SqA3, SqB8}, {SqA3}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeCastlingMove(SqE1, SqH1), White, Rook,
       {SqA1, SqH1}, {SqA1, SqF1}, {SqA1, SqH1}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", makeCastlingMove(SqE1, SqA1), White, Rook,
       {SqA1, SqH1}, {SqD1, SqH1}, {SqA1, SqH1}},
  };
  for (const Case& c : cases) {
    Position position;
    ASSERT_TRUE(position.setFromFen(c.fen)) << c.fen;
    EXPECT_EQ(list(position, c.color, c.type), c.set) << c.fen;
    UndoInfo record;
    position.makeMove(c.move, record);
    EXPECT_EQ(list(position, c.color, c.type), c.made) << c.fen;
    position.unmakeMove(c.move);
    EXPECT_EQ(list(position, c.color, c.type), c.unmade) << c.fen;
    EXPECT_TRUE(position.isConsistent()) << c.fen;
  }
}

TEST_F(PositionMoves, CastlingFindsItsCheckersWithoutBeingTold) {
  Position position;
  ASSERT_TRUE(position.setFromFen("3k4/8/8/8/8/8/8/R3K3 w Q - 0 1"));
  const Move castle = makeCastlingMove(SqE1, SqA1);
  const CheckContext context(position);
  ASSERT_TRUE(position.givesCheck(castle, context));
  UndoInfo record;
  position.makeMove(castle, record, context, false);
  EXPECT_EQ(position.checkers(), SquareBit[SqD1]);
}

TEST_F(PositionMoves, NullMovePassesTheTurnAndComesBack) {
  Position position;
  ASSERT_TRUE(position.setFromFen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 3 3"));
  const Snapshot before = snapshot(position);

  NullMoveBackup backup;
  position.makeNullMove(backup);
  EXPECT_EQ(position.sideToMove(), Black);
  EXPECT_EQ(position.enPassantSquare(), NoSquare);
  EXPECT_EQ(position.positionKey(), before.positionKey ^ SideKey ^ EnPassantKey[FileF]);
  EXPECT_EQ(position.positionKey(), position.computeKey());
  EXPECT_EQ(position.fiftyMoveCounter(), 4);
  EXPECT_EQ(position.pliesSinceNull(), 0);
  EXPECT_EQ(position.checkers(), 0u);
  EXPECT_EQ(position.undoInfo(), before.record);

  position.unmakeNullMove(backup);
  EXPECT_TRUE(snapshot(position) == before) << position.toFen();
}

// Plays every legal move of a position, checks it against a fresh set-up and against a
// from-scratch check test, recurses, and checks that unmaking restores the position.
void exploreMoves(Position& position, int plies, int& movesTried) {
  const MoveList moves(position);
  const CheckContext context(position);
  for (const ScoredMove& entry : moves) {
    const Move m = entry.move;
    const Snapshot before = snapshot(position);
    const bool checks = position.givesCheck(m, context);
    const Key predictedKey = position.keyAfter(m);
    UndoInfo record;
    position.makeMove(m, record, context, checks);
    ++movesTried;
    const std::string label = before.fen + " move " + std::to_string(m);
    EXPECT_EQ(checks, position.computeCheckers() != 0) << label;
    // The early key is promised exact for ordinary moves that open no en-passant capture.
    if (kindOf(m) == NormalMove && position.enPassantSquare() == NoSquare) {
      EXPECT_EQ(predictedKey, position.positionKey()) << label;
    }
    expectSameAsFreshSetUp(position, label);
    if (plies > 1) exploreMoves(position, plies - 1, movesTried);
    position.unmakeMove(m);
    ASSERT_TRUE(snapshot(position) == before) << label;
  }
}

TEST_F(PositionMoves, AllMovesOfVariedPositionsStayConsistent) {
  struct Case {
    const char* fen;
    bool chess960;
    int plies;
  };
  const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 2},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false, 2},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, 2},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false, 3},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, 2},
      {"2r1kr2/8/8/8/8/8/8/1R2K1R1 w GBfc - 0 1", true, 2},
  };
  for (const Case& c : cases) {
    Position position;
    ASSERT_TRUE(position.setFromFen(c.fen, c.chess960)) << c.fen;
    int movesTried = 0;
    exploreMoves(position, c.plies, movesTried);
    EXPECT_GT(movesTried, 0) << c.fen;
  }
}

}  // namespace
