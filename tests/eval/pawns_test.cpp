#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/pawns.h"
#include "support/positions.h"

namespace {


using namespace quenmoor_test;

// The same set seen from the other side of the board.
Bitboard flipped(Bitboard b) { return __builtin_bswap64(b); }

class PawnTableTest : public EngineTablesTest {
 protected:
  PawnTable table;
};

// Expected scores are worked out by hand from the pawn rules, then weighted by (233, 201)/256
// with truncation toward zero.
TEST_F(PawnTableTest, StructureScoreAndPassersFollowThePawnRules) {
  struct Case {
    const char* fen;
    int midgame, endgame;
    Bitboard whitePassers, blackPassers;
  } cases[] = {
      // Every pawn is connected on its rank: (102, -8) per side, which cancels.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 0},
      // A lone pawn is isolated (60, 52) and passed, but no candidate.
      {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", -54, -40, squares({SqE4}), 0},
      // e2 is doubled behind e3: two isolated pawns plus one doubled (23, 48); only the front
      // pawn of the file can be a passer.
      {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -130, -119, squares({SqE3}), 0},
      // e3 cannot be defended and d5 watches e4: backward (49, 46). d4 and f4 are connected
      // (14, -1) and (13, -1); f4 is passed. The d5 pawn is isolated and opposed (40, 35).
      {"4k3/8/8/3p4/3P1P2/4P3/8/4K3 w - - 0 1", 16, -10, squares({SqF4}), 0},
      // With the enemy pawn on d6 instead, own pawns reach e3's attack squares first: e3 is not
      // backward. d4 (14, -1), f4 (13, -1) against the isolated, opposed d6 (40, 35).
      {"4k3/8/3p4/8/3P1P2/4P3/8/4K3 w - - 0 1", 60, 25, squares({SqF4}), 0},
      // d4, unopposed, with c3 beside it against e6 alone: a candidate on its 4th rank
      // (14, 29) and connected (14, -1); c3 is passed; e6 is isolated and unopposed (60, 52).
      {"4k3/8/4p3/8/3P4/2P5/8/4K3 w - - 0 1", 80, 62, squares({SqC3}), 0},
      // A supporter beside the pawn counts too: c4 makes d4 a candidate; c4 is passed.
      {"4k3/8/4p3/8/2PP4/8/8/4K3 w - - 0 1", 91, 62, squares({SqC4}), 0},
      // Only an enemy pawn in front opposes: e5 is unopposed though e4 stands on its file,
      // e3 is opposed and doubled (40, 35) + (23, 48); e4 is opposed by e3.
      {"4k3/8/8/4P3/4p3/4P3/8/4K3 w - - 0 1", -75, -78, squares({SqE5}), 0},
      // Opposed weaknesses cost less: a2 isolated, opposed and doubled (25, 30) + (13, 43),
      // a3 isolated and opposed (25, 30), against a6 isolated and opposed (25, 30).
      {"4k3/8/p7/8/8/P7/P7/4K3 w - - 0 1", -34, -57, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position pos = positionFromFen(c.fen);
    const PawnRecord* record = table.probe(pos);
    EXPECT_EQ(midgameValue(record->structureScore), c.midgame);
    EXPECT_EQ(endgameValue(record->structureScore), c.endgame);
    EXPECT_EQ(record->passers[White], c.whitePassers);
    EXPECT_EQ(record->passers[Black], c.blackPassers);
  }
}

TEST_F(PawnTableTest, AttackedSquaresAndFilesWithoutPawns) {
  const Position pos = positionFromFen("4k3/1p6/8/8/4P3/8/P6P/4K3 w - - 0 1");
  const PawnRecord* record = table.probe(pos);
  // Edge pawns attack one square only: nothing wraps round the board.
  EXPECT_EQ(record->attackedSquares[White], squares({SqB3, SqG3, SqD5, SqF5}));
  EXPECT_EQ(record->attackedSquares[Black], squares({SqA6, SqC6}));
  EXPECT_EQ(record->semiOpenFiles[White], 0xFF & ~(1 << FileA | 1 << FileE | 1 << FileH));
  EXPECT_EQ(record->semiOpenFiles[Black], 0xFF & ~(1 << FileB));
  EXPECT_TRUE(record->hasNoPawnOnFile(White, FileB));
  EXPECT_FALSE(record->hasNoPawnOnFile(White, FileE));
}

// Positions without pawns all have pawn key 0; a fresh table must not take its zeroed slot 0
// for a record of that key.
TEST_F(PawnTableTest, PositionWithoutPawnsOnAFreshTable) {
  const Position pos = positionFromFen("4k3/8/8/8/8/8/8/K7 w - - 0 1");
  ASSERT_EQ(pos.pawnsKey(), 0u);
  PawnRecord* record = table.probe(pos);
  EXPECT_EQ(record->structureScore, 0);
  EXPECT_EQ(record->passers[White] | record->passers[Black], 0u);
  EXPECT_EQ(record->attackedSquares[White] | record->attackedSquares[Black], 0u);
  EXPECT_EQ(record->semiOpenFiles[White], 0xFF);
  EXPECT_EQ(record->semiOpenFiles[Black], 0xFF);
  // No pawn anywhere: 263 - 141 - 2 x 61 (holes) - 3 x 26 (empty storm files); no end-game
  // distance term without own pawns. A zeroed slot would claim a cached shelter of 0 for a
  // king on a1 without castling rights.
  EXPECT_EQ(record->kingShelter(pos, White), makeScore(-78, 0));
}

TEST_F(PawnTableTest, KingShelterCases) {
  struct Case {
    const char* fen;
    Color side;
    int midgame, endgame;
  } cases[] = {
      // Intact cover on rank 2 and no storm pawns: 263 - 3 x 0 - 3 x 26.
      {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", White, 185, -16},
      {"6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", Black, 185, -16},
      // A corner king uses the same three files, with g as its own file.
      {"6k1/8/8/8/8/8/5PPP/7K w - - 0 1", White, 185, -16},
      // Beyond its 4th rank a king has no shelter, only the distance to its nearest pawn.
      {"6k1/8/8/6K1/8/8/5PPP/8 w - - 0 1", White, 0, -48},
      {"8/5ppp/8/8/6k1/8/8/6K1 w - - 0 1", Black, 0, -48},
      // g3 leaves a hole (38) and the g4 pawn stands right in front of it (25).
      {"6k1/8/8/8/6p1/6P1/5P1P/6K1 w - - 0 1", White, 148, -16},
      // The storm pawn on h3 faces h2 directly (64).
      {"6k1/8/8/8/8/7p/5PPP/6K1 w - - 0 1", White, 147, -16},
      // Own pawns on the king's rank give no cover: f2 beside the king on g2 leaves the f-file
      // open (61); g3 and h3 have left a hole (38 and 16).
      {"6k1/8/8/8/8/6PP/5PK1/8 w - - 0 1", White, 70, -16},
      // With a right left the king is as safe as its best castling destination: on e1 it
      // would get 263 - 61 - 141 - 78 = -17, after castling short 185.
      {"4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", White, 185, -16},
      {"4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1", White, -17, -16},
      // Castling long to c1 behind b2 and c2: 263 - 61 (d-file) - 78.
      {"4k3/8/8/8/8/8/PPP5/R3K3 w Q - 0 1", White, 124, -32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    PawnTable fresh;
    const Position pos = positionFromFen(c.fen);
    EXPECT_EQ(fresh.probe(pos)->kingShelter(pos, c.side), makeScore(c.midgame, c.endgame));
  }
}

// The shelter cache is keyed by king square and castling bits, not only by the pawns: losing a
// right or moving the king recomputes it inside the same record.
TEST_F(PawnTableTest, ShelterCacheFollowsKingSquareAndCastlingRights) {
  const Position canCastle = positionFromFen("4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1");
  const Position lostRight = positionFromFen("4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1");
  const Position castled = positionFromFen("4k3/8/8/8/8/8/5PPP/5RK1 w - - 0 1");

  PawnRecord* record = table.probe(canCastle);
  EXPECT_EQ(midgameValue(record->kingShelter(canCastle, White)), 185);
  EXPECT_EQ(record->shelterKingSquare[White], SqE1);
  EXPECT_EQ(record->shelterCastling[White], WhiteKingSide);

  ASSERT_EQ(table.probe(lostRight), record);
  EXPECT_EQ(midgameValue(record->kingShelter(lostRight, White)), -17);
  EXPECT_EQ(record->shelterCastling[White], 0);

  ASSERT_EQ(table.probe(castled), record);
  EXPECT_EQ(midgameValue(record->kingShelter(castled, White)), 185);
  EXPECT_EQ(record->shelterKingSquare[White], SqG1);

  EXPECT_EQ(midgameValue(record->kingShelter(canCastle, White)), 185);
  // Black's cache is separate and Black's rights are its own bits.
  const Position blackRights = positionFromFen("r3k3/ppp5/8/8/8/8/5PPP/4K2R w Kq - 0 1");
  record = table.probe(blackRights);
  record->kingShelter(blackRights, Black);
  EXPECT_EQ(record->shelterCastling[Black], BlackQueenSide);
  EXPECT_EQ(record->shelterKingSquare[White], NoSquare);
}

// Builds a FEN with kings on h1 and h8 and the given pawns.
std::string fenWithPawns(Bitboard white, Bitboard black) {
  std::string fen;
  for (int rank = Rank8; rank >= Rank1; --rank) {
    int empty = 0;
    for (int file = FileA; file <= FileH; ++file) {
      const Square s = makeSquare(file, rank);
      char piece = s == SqH1 ? 'K' : s == SqH8 ? 'k'
                 : (white & SquareBit[s]) ? 'P' : (black & SquareBit[s]) ? 'p' : 0;
      if (!piece) { ++empty; continue; }
      if (empty) fen += char('0' + empty), empty = 0;
      fen += piece;
    }
    if (empty) fen += char('0' + empty);
    if (rank > Rank1) fen += '/';
  }
  return fen + " w - - 0 1";
}

void expectSameRecord(const PawnRecord& a, const PawnRecord& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.structureScore, b.structureScore);
  for (Color c : {White, Black}) {
    EXPECT_EQ(a.passers[c], b.passers[c]);
    EXPECT_EQ(a.attackedSquares[c], b.attackedSquares[c]);
    EXPECT_EQ(a.semiOpenFiles[c], b.semiOpenFiles[c]);
  }
}

// Two pawn structures whose keys share a slot overwrite each other; whatever the order, each
// probe must give what a fresh table computes.
TEST_F(PawnTableTest, SlotCollisionGivesTheFreshResult) {
  // White pawns on two squares of ranks 2 to 5 beside a fixed black structure; look for two
  // such sets whose pawn keys land in the same slot.
  const Bitboard black = squares({SqB7, SqC6, SqF7, SqG6});
  std::vector<std::pair<Key, Bitboard>> seen;
  Bitboard first = 0, second = 0;
  for (Square a = SqA2; a <= SqH5 && !first; ++a)
    for (Square b = a + 1; b <= SqH5 && !first; ++b) {
      const Bitboard white = SquareBit[a] | SquareBit[b];
      const Key key = PieceSquareKey[White][Pawn][a] ^ PieceSquareKey[White][Pawn][b];
      for (const auto& [otherKey, otherWhite] : seen)
        if (((otherKey ^ key) & (PawnTable::Size - 1)) == 0) {
          first = otherWhite;
          second = white;
          break;
        }
      seen.emplace_back(key, white);
    }
  ASSERT_TRUE(first && second) << "no two pawn sets share a slot";

  const Position one = positionFromFen(fenWithPawns(first, black));
  const Position two = positionFromFen(fenWithPawns(second, black));
  ASSERT_NE(one.pawnsKey(), two.pawnsKey());
  ASSERT_EQ(one.pawnsKey() & (PawnTable::Size - 1), two.pawnsKey() & (PawnTable::Size - 1));

  PawnTable referenceOne, referenceTwo;
  const PawnRecord expectedOne = *referenceOne.probe(one);
  const PawnRecord expectedTwo = *referenceTwo.probe(two);
  const Score shelterOne = referenceOne.probe(one)->kingShelter(one, White);
  const Score shelterTwo = referenceTwo.probe(two)->kingShelter(two, White);

  PawnRecord* record = table.probe(one);
  EXPECT_EQ(record->kingShelter(one, White), shelterOne);
  EXPECT_EQ(table.probe(two), record);
  expectSameRecord(*record, expectedTwo);
  EXPECT_EQ(record->kingShelter(two, White), shelterTwo);
  table.probe(one);
  expectSameRecord(*record, expectedOne);
  EXPECT_EQ(record->kingShelter(one, White), shelterOne);
}

// Turning the board round and swapping the colours swaps everything the record holds.
TEST_F(PawnTableTest, MirroredPositionsGiveMirroredRecords) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/1p4p1/p1p2p1p/8/2P5/1P3PP1/P5KP/8 w - - 0 1",
      "8/5pk1/6p1/2pP4/2P5/6PK/8/8 b - - 0 1",
      "4k3/p1p1pp2/p1p2p2/8/8/P4P2/PP3P2/4K3 w - - 0 1",
      "2kr3r/pp1q1ppp/2n1p3/3pP3/3P2Q1/2P5/P4PPP/R1B1K2R b KQ - 0 14",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    const Position pos = positionFromFen(fen);
    Position mirrored = pos;
    mirrored.mirror();
    PawnTable mirrorTable;
    PawnRecord* a = table.probe(pos);
    PawnRecord* b = mirrorTable.probe(mirrored);
    EXPECT_EQ(a->structureScore, -b->structureScore);
    for (Color c : {White, Black}) {
      EXPECT_EQ(a->passers[c], flipped(b->passers[~c]));
      EXPECT_EQ(a->attackedSquares[c], flipped(b->attackedSquares[~c]));
      EXPECT_EQ(a->semiOpenFiles[c], b->semiOpenFiles[~c]);
      EXPECT_EQ(a->kingShelter(pos, c), b->kingShelter(mirrored, ~c));
    }
  }
}

}  // namespace
