/*
 * Ties the hash-key tables to the random generator, then ties the keys a Position reports to those
 * tables, so a failure can be placed at the first layer that breaks. The generator's sequence is
 * pinned first, and the tables are compared with it draw by draw. Position keys are then rebuilt
 * by XOR from table entries. Scores follow the same pattern: bonus entries are compared with
 * literal numbers, and piece-square scores with piece value plus bonus. Order matters throughout
 * the key tables, because one draw more or less shifts every key after it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "board/random.h"
#include "board/psqt.h"
#include "support/positions.h"

namespace {

using namespace quenmoor_test;

class KeyTables : public EngineTablesTest {};

// Each call constructs its own generator, so the sequence restarts from the beginning. Callers can
// therefore ask for different counts and still get the same leading values.
std::vector<uint64_t> firstDraws(int count) {
  RandomGenerator random;
  std::vector<uint64_t> draws(count);
  for (uint64_t& d : draws) d = random.next();
  return draws;
}

TEST(RandomGenerator, FixedSeedingGivesAFixedSequence) {
  // Computed separately from the seeding and the update rule, not by this code.
  std::vector<uint64_t> draws = firstDraws(3);
  EXPECT_EQ(draws[0], 0xA23F7E2075FC0663ULL);
  EXPECT_EQ(draws[1], 0x87E7FBECA8338670ULL);
  EXPECT_EQ(draws[2], 0x76294E6BD7BD1704ULL);
  // Two separate generators must agree over a long run, which would fail if any state were shared
  // between instances.
  EXPECT_EQ(firstDraws(500), firstDraws(500));
}

TEST_F(KeyTables, KeysAreDrawnInTheirFixedOrder) {
  // 782 is the full number of draws: 2 colours * 6 types * 64 squares = 768, then 8 en-passant
  // files, 4 single castling rights, the side key and the exclusion key.
  std::vector<uint64_t> draws = firstDraws(782);
  int next = 0;
  for (Color c : {White, Black}) {
    // Colour is the outer loop and square the inner one, so a key sits at draw 384 * colour + 64 *
    // (type - 1) + square. The assertion stops at the first mismatch, since a shifted sequence
    // would make the later ones fail too.
    for (PieceType t = Pawn; t <= King; ++t)
      for (Square s = SqA1; s <= SqH8; ++s)
        ASSERT_EQ(PieceSquareKey[c][t][s], draws[next++]) << c << " " << t << " " << s;
    // The rows on either side of the real piece types consume no draw and must stay zero, so
    // XORing one in changes nothing.
    for (PieceType t : {NoPieceType, PieceType(7)})
      for (Square s = SqA1; s <= SqH8; ++s) EXPECT_EQ(PieceSquareKey[c][t][s], 0u);
  }
  for (int f = FileA; f <= FileH; ++f) EXPECT_EQ(EnPassantKey[f], draws[next++]);
  // Only the four single rights take a draw. Combined rights are XORs of these, so drawing for
  // them as well would move the side and exclusion keys.
  for (int single : {1, 2, 4, 8}) EXPECT_EQ(CastlingKey[single], draws[next++]) << single;
  EXPECT_EQ(SideKey, draws[next++]);
  EXPECT_EQ(ExclusionKey, draws[next++]);

  // Pinned from an independent run, so a change of generator or order shows at once.
  EXPECT_EQ(PieceSquareKey[White][Pawn][SqA1], 0xA23F7E2075FC0663ULL);
  // The last piece-square key is draw 384 + 320 + 63 = 767, counting from zero, which leaves draw
  // 768 for the a-file en-passant key.
  EXPECT_EQ(PieceSquareKey[Black][King][SqH8], 0xA7FDB602FEE4AE2BULL);
  EXPECT_EQ(EnPassantKey[FileA], 0x2293B4795151A4F1ULL);
  EXPECT_EQ(SideKey, 0x4630DC5F0013AC73ULL);
  EXPECT_EQ(ExclusionKey, 0x40736DF7C04116A2ULL);

  // No two drawn keys coincide, so no two distinct features cancel out.
  EXPECT_EQ(std::set<uint64_t>(draws.begin(), draws.end()).size(), draws.size());
}

TEST_F(KeyTables, CastlingKeysAreTheXorOfTheirRights) {
  EXPECT_EQ(CastlingKey[0], 0u);
  // Covers each non-empty subset of the four rights; for example, 6 has bits 2 and 4, so its key
  // must be CastlingKey[2] ^ CastlingKey[4].
  for (int rights = 1; rights < 16; ++rights) {
    Key expected = 0;
    for (int single : {1, 2, 4, 8})
      if (rights & single) expected ^= CastlingKey[single];
    EXPECT_EQ(CastlingKey[rights], expected) << rights;
  }
  EXPECT_EQ(CastlingKey[15], CastlingKey[1] ^ CastlingKey[2] ^ CastlingKey[4] ^ CastlingKey[8]);
  EXPECT_EQ(CastlingKey[5], CastlingKey[1] ^ CastlingKey[4]);
  // Losing the white king-side right from full rights is one XOR.
  EXPECT_EQ(CastlingKey[AllCastling] ^ CastlingKey[WhiteKingSide], CastlingKey[14]);
}

TEST_F(KeyTables, PieceSquareScoresAddValueAndBonusAndMirrorForBlack) {
  for (PieceType t = Pawn; t <= King; ++t) {
    for (Square s = SqA1; s <= SqH8; ++s) {
      Score white = PieceSquareScore[makePiece(White, t)][s];
      EXPECT_EQ(midgameValue(white), MidgamePieceValue[t] + midgameValue(PieceSquareBonus[t][s]));
      EXPECT_EQ(endgameValue(white), EndgamePieceValue[t] + endgameValue(PieceSquareBonus[t][s]));
      // Flipping changes the rank and keeps the file, and the sign turns because scores are
      // counted from White's side.
      EXPECT_EQ(PieceSquareScore[makePiece(Black, t)][flipSquare(s)], -white);
    }
  }
  EXPECT_EQ(PieceSquareScore[BlackPawn][SqE7], -PieceSquareScore[WhitePawn][SqE2]);
  EXPECT_EQ(PieceSquareScore[WhitePawn][SqE2], makeScore(198 + 14, 258 - 8));
  EXPECT_EQ(PieceSquareScore[WhiteKnight][SqA1], makeScore(817 - 135, 846 - 104));
  // A black knight on a1 takes the bonus of a8, -193 in the midgame, while the white knight above
  // takes that of a1 itself, -135.
  EXPECT_EQ(PieceSquareScore[BlackKnight][SqA1], -makeScore(817 - 193, 846 - 104));
  // This equals the bare g1 bonus in the table test below, so the king's own piece value adds
  // nothing.
  EXPECT_EQ(PieceSquareScore[WhiteKing][SqG1], makeScore(311, 77));

  // The start position is symmetric, so its placement scores cancel.
  const PieceType backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
  Score total = 0;
  for (int f = FileA; f <= FileH; ++f) {
    total += PieceSquareScore[makePiece(White, backRank[f])][makeSquare(f, Rank1)];
    total += PieceSquareScore[WhitePawn][makeSquare(f, Rank2)];
    total += PieceSquareScore[BlackPawn][makeSquare(f, Rank7)];
    total += PieceSquareScore[makePiece(Black, backRank[f])][makeSquare(f, Rank8)];
  }
  EXPECT_EQ(total, 0);
}

// The three keys of a position, rebuilt from their definitions over a piece list written out by
// hand, so that neither the FEN reader nor the incremental updates are trusted.
TEST_F(KeyTables, KeysFromScratchFollowTheirDefinitions) {
  struct Placed {
    Color color;
    PieceType type;
    Square square;
  };
  struct Case {
    const char* fen;
    std::vector<Placed> pieces;
    int castling;
    int enPassantFile;  // -1 for none
  };
  const std::vector<Placed> bareKings = {{White, King, SqE1}, {Black, King, SqE8}};
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", bareKings, 0, -1},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", bareKings, 0, -1},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
       {{White, King, SqE1}, {White, Rook, SqA1}, {White, Rook, SqH1}, {Black, King, SqE8},
        {Black, Rook, SqA8}, {Black, Rook, SqH8}},
       AllCastling, -1},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1",
       {{White, King, SqE1}, {White, Rook, SqA1}, {White, Rook, SqH1}, {Black, King, SqE8},
        {Black, Rook, SqA8}, {Black, Rook, SqH8}},
       WhiteKingSide | BlackQueenSide, -1},
      // The same pawns with and without a capturable en-passant square.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
       {{White, King, SqE1}, {Black, King, SqE8}, {White, Pawn, SqE5}, {Black, Pawn, SqD5}},
       0, FileD},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 2",
       {{White, King, SqE1}, {Black, King, SqE8}, {White, Pawn, SqE5}, {Black, Pawn, SqD5}},
       0, -1},
      // The same piece counts on other squares.
      {"1n2k3/pp6/8/8/8/8/2PPP3/2B1K3 w - - 0 1",
       {{White, King, SqE1}, {White, Bishop, SqC1}, {White, Pawn, SqC2}, {White, Pawn, SqD2},
        {White, Pawn, SqE2}, {Black, King, SqE8}, {Black, Knight, SqB8}, {Black, Pawn, SqA7},
        {Black, Pawn, SqB7}},
       0, -1},
      {"4k3/8/2n5/p6p/P7/1P5P/8/4K2B b - - 0 1",
       {{White, King, SqE1}, {White, Bishop, SqH1}, {White, Pawn, SqA4}, {White, Pawn, SqB3},
        {White, Pawn, SqH3}, {Black, King, SqE8}, {Black, Knight, SqC6}, {Black, Pawn, SqA5},
        {Black, Pawn, SqH5}},
       0, -1},
  };

  std::vector<Key> materialKeys;
  for (const Case& c : cases) {
    Position position;
    ASSERT_TRUE(position.setFromFen(c.fen)) << c.fen;

    // Starting from the castling key is harmless without rights, because CastlingKey[0] is zero.
    Key key = CastlingKey[c.castling], pawnKey = 0, materialKey = 0;
    // Counts restart for each position. Three white pawns use the white pawn keys of a1, b1 and
    // c1, wherever they really stand.
    int counts[2][8] = {};
    for (const Placed& p : c.pieces) {
      key ^= PieceSquareKey[p.color][p.type][p.square];
      if (p.type == Pawn) pawnKey ^= PieceSquareKey[p.color][Pawn][p.square];
      // The n-th piece of a kind uses the key of square n - 1; kings do not count.
      if (p.type != King) materialKey ^= PieceSquareKey[p.color][p.type][counts[p.color][p.type]++];
    }
    // File a is index 0 and is a valid file, so only a negative value means none.
    if (c.enPassantFile >= 0) key ^= EnPassantKey[c.enPassantFile];
    if (position.sideToMove() == Black) key ^= SideKey;

    EXPECT_EQ(position.positionKey(), key) << c.fen;
    EXPECT_EQ(position.pawnsKey(), pawnKey) << c.fen;
    EXPECT_EQ(position.materialSignature(), materialKey) << c.fen;
    // Stored in the order of the cases, and the checks below use fixed indices: 0 is the first
    // bare-kings case, 6 and 7 the pair with equal piece counts. Inserting a case earlier means
    // renumbering them.
    materialKeys.push_back(materialKey);
  }
  // Kings alone have no material key; equal piece counts give equal keys wherever they stand.
  EXPECT_EQ(materialKeys[0], 0u);
  EXPECT_EQ(materialKeys[6], materialKeys[7]);
  EXPECT_NE(materialKeys[6], 0u);
}

TEST(PieceSquareBonus, TablesAreFileSymmetricAndExpandTheRows) {
  // XOR with 7 reverses the file and keeps the rank, so e1 (4) is compared with d1 (3).
  for (PieceType t = Pawn; t <= King; ++t)
    for (Square s = SqA1; s <= SqH8; ++s)
      EXPECT_EQ(PieceSquareBonus[t][s], PieceSquareBonus[t][s ^ 7]) << t << " " << s;
  for (Square s = SqA1; s <= SqH8; ++s) {
    EXPECT_EQ(PieceSquareBonus[NoPieceType][s], 0);
    EXPECT_EQ(PieceSquareBonus[7][s], 0);
  }

  // Entries read off the rows, several on the mirrored e-h side.
  struct Case {
    PieceType type;
    Square square;
    int mg, eg;
  } cases[] = {
      {Pawn, SqE4, 58, -8},        {Pawn, SqA2, -28, -8},      {Pawn, SqD1, 0, 0},
      {Pawn, SqF6, 9, -8},         {Knight, SqH8, -193, -104}, {Knight, SqE5, 55, 18},
      {Knight, SqB3, -25, -30},    {Bishop, SqF1, -35, -35},   {Bishop, SqD8, -8, -26},
      {Bishop, SqG7, 0, -26},      {Rook, SqE7, 2, 3},         {Rook, SqH1, -12, 3},
      {Queen, SqH4, 8, -30},       {Queen, SqD5, 8, 18},       {Queen, SqA8, 8, -80},
      {King, SqE1, 214, 135},      {King, SqG1, 311, 77},      {King, SqE8, 21, 135},
      {King, SqC6, 119, 193},
  };
  // Literal values catch a table that is symmetric but wrong, such as one with its ranks upside
  // down: the king has 214 on e1 but 21 on e8 in the midgame.
  for (const Case& c : cases)
    EXPECT_EQ(PieceSquareBonus[c.type][c.square], makeScore(c.mg, c.eg))
        << c.type << " " << c.square;
}

}  // namespace
