// Setting positions from FEN text, writing them back, refusing text that cannot be searched,
// copying and mirroring.
#include <gtest/gtest.h>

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

class PositionFen : public EngineTablesTest {};



TEST_F(PositionFen, RoundTripsThroughText) {
  struct Case {
    const char* fen;
    bool chess960;
  };
  const Case cases[] = {
      {StartFen, false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", false},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
      {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b Kq d3 0 2", false},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 37 61", false},
      {"4k3/8/8/8/8/8/8/4K3 b - - 99 120", false},
      // Chess960: the rights name the rooks' files.
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
      {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", true},
      {"rkr5/8/8/8/8/8/8/RKR5 b CAca - 0 1", true},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen, c.chess960);
    EXPECT_EQ(position.toFen(), c.fen);
    EXPECT_TRUE(position.isConsistent()) << c.fen;
  }
}

TEST_F(PositionFen, StartPositionMaterialAndPlacement) {
  Position position = positionFromFen(StartFen);
  // The two sides' placement scores cancel exactly.
  EXPECT_EQ(position.placementScore(), 0);
  const Value npm = 2 * KnightValueMidgame + 2 * BishopValueMidgame + 2 * RookValueMidgame
                  + QueenValueMidgame;
  EXPECT_EQ(npm, 8367);
  EXPECT_EQ(position.nonPawnMaterial(White), npm);
  EXPECT_EQ(position.nonPawnMaterial(Black), npm);
  EXPECT_EQ(position.castlingRights(), AllCastling);
  EXPECT_EQ(position.sideToMove(), White);
  EXPECT_EQ(position.kingSquare(White), SqE1);
  EXPECT_EQ(position.kingSquare(Black), SqE8);
  EXPECT_EQ(position.castlingRookSquare(White, KingSide), SqH1);
  EXPECT_EQ(position.castlingRookSquare(Black, QueenSide), SqA8);
  EXPECT_EQ(position.castlingPath(White, KingSide), SquareBit[SqF1] | SquareBit[SqG1]);
  EXPECT_EQ(position.castlingPath(White, QueenSide),
            SquareBit[SqB1] | SquareBit[SqC1] | SquareBit[SqD1]);
  EXPECT_EQ(position.checkers(), 0u);
  EXPECT_EQ(position.startPly(), 0);
}

TEST_F(PositionFen, EnPassantSquareKeptOnlyWhenTheCaptureExists) {
  struct Case {
    const char* fen;
    Square expected;
  };
  const Case cases[] = {
      // After 1. e4 no black pawn attacks e3.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NoSquare},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", SqF6},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", SqE3},
      // No black pawn beyond the square: nothing made the double step.
      {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", NoSquare},
      // The square the pawn started from is occupied.
      {"4k3/4p3/8/3Pp3/8/8/8/4K3 w - e6 0 1", NoSquare},
      // The square itself is occupied.
      {"4k3/8/4n3/3Pp3/8/8/8/4K3 w - e6 0 1", NoSquare},
      // A third-rank square with White to move: White's own double step, not Black's.
      {"4k3/8/8/8/4p3/8/3P4/4K3 w - e3 0 1", NoSquare},
      // Malformed fields are passed over.
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e5 0 1", NoSquare},
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - x6 0 1", NoSquare},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen);
    EXPECT_EQ(position.enPassantSquare(), c.expected) << c.fen;
  }
}

TEST_F(PositionFen, CastlingLetters) {
  // File letters in either mode; the writer uses the mode's own notation.
  const char* fileLetters = "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1";
  EXPECT_EQ(positionFromFen(fileLetters, false).toFen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  Position chess960 = positionFromFen(fileLetters, true);
  EXPECT_EQ(chess960.toFen(), fileLetters);
  EXPECT_EQ(chess960.castlingRookSquare(White, KingSide), SqH1);
  EXPECT_EQ(chess960.castlingRookSquare(White, QueenSide), SqA1);
  EXPECT_EQ(chess960.castlingRookSquare(Black, KingSide), SqH8);
  EXPECT_EQ(chess960.castlingRookSquare(Black, QueenSide), SqA8);

  // "K" and "Q" take the outermost rook on their side.
  Position twoRooks = positionFromFen("1r2k1r1/8/8/8/8/8/8/RR2K1RR w KQkq - 0 1", true);
  EXPECT_EQ(twoRooks.castlingRookSquare(White, KingSide), SqH1);
  EXPECT_EQ(twoRooks.castlingRookSquare(White, QueenSide), SqA1);
  EXPECT_EQ(twoRooks.castlingRookSquare(Black, KingSide), SqG8);
  EXPECT_EQ(twoRooks.castlingRookSquare(Black, QueenSide), SqB8);
  EXPECT_EQ(twoRooks.toFen(), "1r2k1r1/8/8/8/8/8/8/RR2K1RR w HAgb - 0 1");

  // Letters that name no castling the position can make give nothing.
  struct Case {
    const char* fen;
    int rights;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", 0},                 // no rook on the king side
      {"4k3/8/8/8/8/8/8/4K2r w K - 0 1", 0},                 // only an enemy rook there
      {"4k3/8/8/8/8/8/8/4K1Rr w K - 0 1", WhiteKingSide},    // the own rook inside it counts
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", 0},               // king off its first rank
      {"4k3/8/8/8/8/8/8/R1N1K2R w C - 0 1", 0},              // file letter naming a knight
      {"4k3/8/8/8/8/8/8/R3K2R w B - 0 1", 0},                // file letter naming nothing
      {"4k3/8/8/8/8/8/8/R3K2R w -XZ9 - 0 1", 0},             // unknown letters
      {"r3k3/8/8/8/8/8/8/4K3 w kq - 0 1", BlackQueenSide},
  };
  for (const Case& c : cases) {
    Position position = positionFromFen(c.fen, true);
    EXPECT_EQ(position.castlingRights(), c.rights) << c.fen;
  }
}

TEST_F(PositionFen, CountersAndLenientForm) {
  // Missing counters are zero: fifty-move counter 0, full move 1.
  Position noCounters = positionFromFen("4k3/8/8/8/8/8/8/4K3 b -");
  EXPECT_EQ(noCounters.fiftyMoveCounter(), 0);
  EXPECT_EQ(noCounters.startPly(), 1);
  EXPECT_EQ(noCounters.toFen(), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");

  struct Case {
    const char* fen;
    const char* expected;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 12", "4k3/8/8/8/8/8/8/4K3 w - - 12 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - -   7   30", "4k3/8/8/8/8/8/8/4K3 w - - 7 30"},
      {"4k3/8/8/8/8/8/8/4K3 w - - -5 0", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - x y", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      // Counters far beyond any game are held at a bound rather than overflowing.
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 99999999999999999999",
       "4k3/8/8/8/8/8/8/4K3 w - - 1000000 1000000"},
      // Blanks before the placement and around the side to move are passed over.
      {"  4k3/8/8/8/8/8/8/4K3 \t b - - 3 9", "4k3/8/8/8/8/8/8/4K3 b - - 3 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(positionFromFen(c.fen).toFen(), c.expected) << c.fen;
}

TEST_F(PositionFen, PlacementAloneIsANewGameWithWhiteToMove) {
  struct Case {
    const char* fen;
    const char* expected;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
      // The "position" command leaves a blank after the last word it was given.
      {"r3k2r/8/8/8/8/8/8/R3K2R ", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
      // A pawn beside one that could just have passed: still no en-passant square.
      {"4k3/8/8/3Pp3/8/8/8/4K3", "4k3/8/8/3Pp3/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
  };
  for (const Case& c : cases) {
    const Position position = positionFromFen(c.fen);
    EXPECT_EQ(position.toFen(), c.expected) << c.fen;
    EXPECT_EQ(position.startPly(), position.sideToMove() == Black) << c.fen;
  }
  // With White to move, a black king in check is a position that cannot arise.
  Position position;
  EXPECT_FALSE(position.setFromFen("4k3/4R3/8/8/8/8/8/4K3"));
}

// A refused text must leave the position exactly as it was, in the middle of a game.
class RefusedFen : public PositionFen {
 protected:
  void SetUp() override {
    position = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 20");
    position.makeMove(makeMove(SqE1, SqE2), record);
    fenBefore = position.toFen();
    keyBefore = position.positionKey();
  }

  void expectUntouched(const std::string& fen) {
    EXPECT_EQ(position.toFen(), fenBefore) << fen;
    EXPECT_EQ(position.positionKey(), keyBefore) << fen;
    EXPECT_EQ(position.undoInfo(), &record) << fen;
    EXPECT_TRUE(position.isConsistent()) << fen;
  }

  Position position;
  UndoInfo record;
  std::string fenBefore;
  Key keyBefore = 0;
};

TEST_F(RefusedFen, MalformedPlacementOrSideIsRefusedWithItsReason) {
  struct Case {
    const char* fen;
    const char* reason;
  };
  const Case cases[] = {
      {"", "the FEN has no piece placement"},
      {"   ", "the FEN has no piece placement"},
      // Read square by square, these would shift the pieces after the fault.
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "rank 7 of the placement has fewer than eight squares"},
      {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", "rank 1 of the placement has fewer than eight squares"},
      {"k/96q/8/8/8/8/8/K7 w - - 0 1", "rank 8 of the placement has fewer than eight squares"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "rank 7 of the placement has more than eight squares"},
      {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "rank 8 of the placement has more than eight squares"},
      {"4k3/8/54/8/8/8/8/4K3 w - - 0 1", "rank 6 of the placement has more than eight squares"},
      {"4k3/8/8/8/8/8/8/4K3p w - - 0 1", "rank 1 of the placement has more than eight squares"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "\"9\" is not a number of empty squares (1 to 8)"},
      {"9k/8/8/8/8/8/8/K7 w - - 0 1", "\"9\" is not a number of empty squares (1 to 8)"},
      {"4k3/8/8/08/8/8/8/4K3 w - - 0 1", "\"0\" is not a number of empty squares (1 to 8)"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
       "\"X\" in the placement is not a piece letter"},
      {"4k3/8/8/8/8/8/8/4K3x? z - - 0 1", "\"x\" in the placement is not a piece letter"},
      {"4k3/8/8/8/8/8/8/4K2\x01 w - - 0 1",
       "the placement holds a character that is not a piece letter"},
      {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "the placement has 7 ranks, not eight"},
      {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "the placement has more than eight ranks"},
      {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", "the placement has more than eight ranks"},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "the side to move is neither \"w\" nor \"b\""},
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", "the side to move is neither \"w\" nor \"b\""},
      {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "the side to move is neither \"w\" nor \"b\""},
      {"4k3/8/8/8/8/8/8/4K3 - - 0 1", "the side to move is neither \"w\" nor \"b\""},
  };
  for (const Case& c : cases) {
    const FenStatus status = position.setFromFen(c.fen);
    EXPECT_FALSE(status) << c.fen;
    EXPECT_EQ(status.reason, c.reason) << c.fen;
    expectUntouched(c.fen);
  }
}

TEST_F(RefusedFen, UnsearchablePositionsAreRefused) {
  const char* refused[] = {
      "8/8/8/8/8/8/8/8 w - - 0 1",                                  // no kings
      "4k3/8/8/8/8/8/8/8 w - - 0 1",                                // no white king
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                             // two white kings
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                             // pawn on the last rank
      "4k3/8/8/8/8/8/8/4K2p b - - 0 1",                             // pawn on the first rank
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                            // Black, not to move, in check
      "8/8/8/8/8/8/8/3Kk3 w - - 0 1",                               // kings side by side
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k6K w - - 0 1",                  // 16 queens
      "k7/8/NNNNNNNN/8/8/8/PPPPPPPP/7K w - - 0 1",                  // knights + pawns > 15
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/8/k6K b - - 0 1",          // more than a list holds
      "1k6/8/8/8/8/QQQQQQQ1/QQQQQQ2/K7 w - - 0 1",                  // 13 queens: too much to score
      "k7/8/8/8/QQQQQ3/8/PPPPPPPP/7K w - - 0 1",                    // as much once pawns promote
  };
  for (const char* fen : refused) {
    FenStatus status = position.setFromFen(fen);
    EXPECT_FALSE(status) << fen;
    EXPECT_FALSE(status.reason.empty()) << fen;
    expectUntouched(fen);
  }
  // The last move can still be taken back.
  position.unmakeMove(makeMove(SqE1, SqE2));
  EXPECT_EQ(position.toFen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 20");

  // The most material a real game can reach is accepted, on either side.
  const char* mostMaterial[] = {"8/6kR/8/8/8/bq6/1rqqqqqq/K1nqnbrq b - - 0 1",
                                "7k/6pp/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1"};
  for (const char* fen : mostMaterial) EXPECT_TRUE(position.setFromFen(fen)) << fen;

  // At the limit of the piece lists: 7 knights and 8 pawns fit, with room for promotions.
  Position full = positionFromFen("k7/8/8/8/NNNNNNN1/8/PPPPPPPP/7K w - - 0 1");
  EXPECT_EQ(full.pieceCount(White, Knight), 7);
  EXPECT_EQ(full.pieceList(White, Knight)[7], NoSquare);
}

TEST_F(PositionFen, GarbledTextIsRefusedOrGivesAPlayablePosition) {
  // Seeded mutations of real FEN texts: characters replaced, dropped or repeated. Whatever the
  // reader accepts must be a consistent position in which every legal move can be made and
  // taken back.
  const std::string seeds[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "1r2k1r1/8/8/8/8/8/8/R3K2R w GBga - 0 1",
  };
  const std::string alphabet = "pnbrqkPNBRQK12345678/ wbKQkqABCDEFGHabcdefgh-036x";
  std::mt19937 random(2024);
  int accepted = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::string fen = seeds[trial % 4];
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      const size_t at = random() % fen.size();
      switch (random() % 3) {
        case 0: fen[at] = alphabet[random() % alphabet.size()]; break;
        case 1: fen.erase(at, 1); break;
        default: fen.insert(at, 1, fen[at]); break;
      }
    }
    Position position;
    if (!position.setFromFen(fen, trial % 2 == 1)) continue;
    ++accepted;
    ASSERT_TRUE(position.isConsistent()) << fen;
    const std::string before = position.toFen();
    for (const ScoredMove& entry : MoveList(position)) {
      UndoInfo record;
      position.makeMove(entry.move, record);
      ASSERT_TRUE(position.isConsistent()) << fen << " move " << entry.move;
      position.unmakeMove(entry.move);
    }
    ASSERT_EQ(position.toFen(), before) << fen;
  }
  EXPECT_GT(accepted, 300);
}

TEST_F(PositionFen, MirrorMatchesTheMirroredText) {
  const char* fens[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1",  // Black to move, White in check-free castling set-up
  };
  for (const char* fen : fens) {
    Position original = positionFromFen(fen);
    Position mirrored = original;
    mirrored.mirror();
    Position direct = positionFromFen(colourMirroredFen(fen));

    EXPECT_EQ(mirrored.toFen(), direct.toFen()) << fen;
    EXPECT_EQ(mirrored.startPly(), direct.startPly()) << fen;
    EXPECT_EQ(mirrored.positionKey(), direct.positionKey()) << fen;
    EXPECT_EQ(mirrored.pawnsKey(), direct.pawnsKey()) << fen;
    EXPECT_EQ(mirrored.materialSignature(), direct.materialSignature()) << fen;
    EXPECT_EQ(mirrored.placementScore(), direct.placementScore()) << fen;
    EXPECT_EQ(mirrored.checkers(), direct.checkers()) << fen;
    EXPECT_TRUE(mirrored.isConsistent()) << fen;
    // Black's placement scores are White's negated on the mirrored squares.
    EXPECT_EQ(mirrored.placementScore(), -original.placementScore()) << fen;
    EXPECT_EQ(mirrored.nonPawnMaterial(White), original.nonPawnMaterial(Black)) << fen;

    mirrored.mirror();
    EXPECT_EQ(mirrored.toFen(), original.toFen()) << fen;
    EXPECT_EQ(mirrored.positionKey(), original.positionKey()) << fen;
  }

  // Mirroring in the middle of a game keeps the full-move number of the moves played (the
  // twin is Black to move at White's move 3); the fifty-move count starts again and the
  // en-passant square is mirrored.
  Position played = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  UndoInfo records[4];
  const Move moves[] = {makeMove(SqE2, SqE4), makeMove(SqA7, SqA6), makeMove(SqE4, SqE5),
                        makeMove(SqD7, SqD5)};
  for (int i = 0; i < 4; ++i) played.makeMove(moves[i], records[i]);
  ASSERT_EQ(played.enPassantSquare(), SqD6);
  played.mirror();
  EXPECT_EQ(played.startPly(), 5);
  EXPECT_EQ(played.pliesSinceNull(), 0);
  EXPECT_EQ(played.toFen(), "rnbqkbnr/pppp1ppp/8/8/3Pp3/P7/1PP1PPPP/RNBQKBNR b KQkq d3 0 3");
  EXPECT_EQ(played.undoInfo()->prior, nullptr);
  EXPECT_TRUE(played.isConsistent());

  // Chess960 rights travel with their rooks.
  Position chess960 = positionFromFen("1r2k1r1/8/8/8/8/8/8/RR2K1RR w KQkq - 0 1", true);
  chess960.mirror();
  EXPECT_EQ(chess960.toFen(), "rr2k1rr/8/8/8/8/8/8/1R2K1R1 b GBha - 0 1");
  EXPECT_EQ(chess960.castlingRookSquare(Black, KingSide), SqH8);
  EXPECT_EQ(chess960.castlingRookSquare(White, QueenSide), SqB1);
  EXPECT_TRUE(chess960.isConsistent());
}

TEST_F(PositionFen, CopyOwnsItsRecordButSeesTheEarlierOnes) {
  Position source = positionFromFen(StartFen);
  UndoInfo records[4];
  const Move shuffle[] = {makeMove(SqG1, SqF3), makeMove(SqG8, SqF6), makeMove(SqF3, SqG1),
                          makeMove(SqF6, SqG8)};
  for (int i = 0; i < 4; ++i) source.makeMove(shuffle[i], records[i]);

  Position copy = source;
  EXPECT_EQ(copy.toFen(), source.toFen());
  EXPECT_EQ(copy.positionKey(), source.positionKey());
  EXPECT_NE(copy.undoInfo(), source.undoInfo());
  EXPECT_EQ(copy.undoInfo()->prior, &records[2]);
  // The start position four plies back is still found through the source's records.
  EXPECT_TRUE(copy.isDraw());

  // Moves on the copy leave the source alone.
  UndoInfo record;
  copy.makeMove(makeMove(SqE2, SqE4), record);
  EXPECT_EQ(source.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3");
  EXPECT_TRUE(source.isConsistent());
  EXPECT_TRUE(copy.isConsistent());
}

}  // namespace
