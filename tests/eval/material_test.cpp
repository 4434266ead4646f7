#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "support/positions.h"

namespace {


using namespace quenmoor_test;

class MaterialTableTest : public EngineTablesTest {
 protected:
  MaterialTable table;
};

TEST_F(MaterialTableTest, StartingPosition) {
  const Position pos = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const MaterialRecord* record = table.probe(pos);
  EXPECT_EQ(record->key, pos.materialSignature());
  EXPECT_EQ(record->phase, GamePhaseMax);
  EXPECT_EQ(record->spaceMultiplier, 64);  // eight minor pieces, squared
  EXPECT_EQ(record->imbalance, 0);
  EXPECT_EQ(record->scaleFactor[White], ScaleNormal);
  EXPECT_EQ(record->scaleFactor[Black], ScaleNormal);
  EXPECT_FALSE(record->hasValueEndgame());
  EXPECT_EQ(record->scalingEndgame[White], nullptr);
  EXPECT_EQ(record->scalingEndgame[Black], nullptr);
  EXPECT_EQ(record->scaleFactorFor(pos, White), ScaleNormal);
}

TEST_F(MaterialTableTest, PhaseLimits) {
  // No real material sums to the limits themselves, so the boundaries are checked on the rule.
  EXPECT_EQ(gamePhase(0), 0);
  EXPECT_EQ(gamePhase(PhaseEndMaterial), 0);
  EXPECT_EQ(gamePhase(PhaseEndMaterial + 1), 0);  // 128 / 11583 truncates
  EXPECT_EQ(gamePhase(PhaseEndMaterial + 91), 1);  // 91 x 128 = 11648 >= 11583
  EXPECT_EQ(gamePhase(PhaseFullMaterial - 1), 127);
  EXPECT_EQ(gamePhase(PhaseFullMaterial), GamePhaseMax);
  EXPECT_EQ(gamePhase(20000), GamePhaseMax);

  // Two rooks against a queen: 5061 of material, (1063 x 128) / 11583.
  const Position pos = positionFromFen("3qk3/8/8/8/8/8/8/R3K2R w - - 0 1");
  EXPECT_EQ(table.probe(pos)->phase, 11);
}

TEST_F(MaterialTableTest, ImbalanceAndSpace) {
  struct Case {
    const char* fen;
    int imbalance, spaceMultiplier;
  } cases[] = {
      // Two rooks against a queen: White 2 x 217 - 554 = -120, Black 26 - 25 + 2 x 171 = 343;
      // -463 / 16 truncates to -28.
      {"3qk3/8/8/8/8/8/8/R3K2R w - - 0 1", -28, 0},
      {"r3k2r/8/8/8/8/8/8/3QK3 w - - 0 1", 28, 0},
      // Bishop pair and knight against bishop and two knights, all else equal (eight pawns, two
      // rooks and a queen each). Summing the tables term by term gives 9159 for White and 8454
      // for Black: 705 / 16 = 44. Space: six minor pieces.
      {"rnbqk1nr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1", 44, 36},
      {"rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQK1NR w KQkq - 0 1", -44, 36},
      // Queens, four rooks and two knights: 11756 of material is just enough for space.
      {"r2qk1nr/pppppppp/8/8/8/8/PPPPPPPP/R2QK1NR w KQkq - 0 1", 0, 4},
      // One knight fewer: 10939, no space term.
      {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QK1NR w KQkq - 0 1", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position pos = positionFromFen(c.fen);
    const MaterialRecord* record = table.probe(pos);
    EXPECT_EQ(record->imbalance, c.imbalance);
    EXPECT_EQ(record->spaceMultiplier, c.spaceMultiplier);
  }
}

TEST_F(MaterialTableTest, DefaultScaleOfSidesWithoutPawns) {
  struct Case {
    const char* fen;
    int white, black;
  } cases[] = {
      // 2540 against 2521: each side is within a bishop of the other, has a rook's worth and
      // no bishop: 6 each.
      {"3qk3/8/8/8/8/8/8/R3K2R w - - 0 1", 6, 6},
      // Equal material and no pawns for White: White cannot win.
      {"r6k/pp6/8/8/8/8/8/R3K3 w - - 0 1", 0, 64},
      // Rook and bishop against rook: 12 for the bishop side, 6 for the other.
      {"4k2r/8/8/8/8/8/8/R1B1K3 w - - 0 1", 12, 6},
      // Two bishops against a rook: 32 and 6.
      {"4k2r/8/8/8/8/8/8/2B1KB2 w - - 0 1", 32, 6},
      // A queen against a knight: too far ahead to be scaled; the knight side cannot win.
      {"4kn2/8/8/8/8/8/8/3QK3 w - - 0 1", 64, 0},
      // A knight against a pawn: the knight side has less than a rook.
      {"4k3/p7/8/8/8/8/8/1N2K3 w - - 0 1", 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position pos = positionFromFen(c.fen);
    const MaterialRecord* record = table.probe(pos);
    EXPECT_EQ(record->scaleFactor[White], c.white);
    EXPECT_EQ(record->scaleFactor[Black], c.black);
    EXPECT_FALSE(record->hasValueEndgame());
  }
}

// Which evaluator the record names, by material, in the order of precedence: registered value
// endgames, the lone king, minor pieces only, registered scaling endgames, generic patterns.
TEST_F(MaterialTableTest, EndgameEvaluatorsAttachedByMaterial) {
  enum Attach { None, Registered, Lone, Minors, BishopRook, QueenRook, RookPawns, PawnPawn };
  struct Case {
    const char* fen;
    Attach value;
    Color valueSide;
    Attach scaling[2];
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", Lone, White, {None, None}},
      {"4k2r/8/8/8/8/8/8/4K3 w - - 0 1", Lone, Black, {None, None}},
      {"4k3/8/8/8/8/8/4P3/4K2R w - - 0 1", Lone, White, {None, None}},
      // Two bishops are a lone-king win, not a minor-piece draw.
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", Lone, White, {None, None}},
      // Minor pieces only: the evaluator of the side to move when the record is computed
      // (it draws whichever side it names).
      {"4k3/8/8/2n5/8/8/8/2B1K3 w - - 0 1", Minors, White, {None, None}},
      {"4k3/8/8/2n5/8/8/8/2B1K3 b - - 0 1", Minors, Black, {None, None}},
      {"4kb2/8/8/8/8/8/8/1NN1K3 w - - 0 1", Minors, White, {None, None}},
      // Kings alone (material key 0, on a fresh slot 0).
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", Minors, Black, {None, None}},
      // Registered balances come first, even where the lone-king rule would apply.
      {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", Registered, White, {None, None}},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", Registered, White, {None, None}},
      {"4k2r/8/8/8/8/8/8/3QK3 w - - 0 1", Registered, White, {None, None}},
      {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", Registered, Black, {None, None}},
      {"4k2r/8/8/8/8/8/4P3/R3K3 w - - 0 1", None, White, {Registered, None}},
      {"r3k3/4p3/8/8/8/8/8/4K2R w - - 0 1", None, White, {None, Registered}},
      // Generic scaling patterns.
      {"4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1", None, White, {BishopRook, None}},
      {"2b1k3/p7/8/8/8/8/8/4K3 w - - 0 1", None, White, {None, BishopRook}},
      // Each side's lone bishop is watched on its own, so both can be set at once.
      {"2b1k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1", None, White, {BishopRook, BishopRook}},
      {"4k3/3rp3/8/8/8/8/8/3QK3 w - - 0 1", None, White, {QueenRook, None}},
      {"3qk3/8/8/8/8/8/3RP3/4K3 w - - 0 1", None, White, {None, QueenRook}},
      {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", None, White, {RookPawns, None}},
      {"4k3/pp6/8/8/8/8/8/4K3 w - - 0 1", None, White, {None, RookPawns}},
      {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", None, White, {PawnPawn, PawnPawn}},
      {"4k3/4p3/8/8/8/8/3PP3/4K3 w - - 0 1", None, White, {None, None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    MaterialTable fresh;
    const Position pos = positionFromFen(c.fen);
    const Key key = pos.materialSignature();
    const MaterialRecord* record = fresh.probe(pos);

    const EndgameBase<Value>* expectedValue = nullptr;
    switch (c.value) {
      case Registered: expectedValue = fresh.endgames().valueEndgameFor(key); break;
      case Lone: expectedValue = loneKingEndgame(c.valueSide); break;
      case Minors: expectedValue = minorsOnlyEndgame(c.valueSide); break;
      default: break;
    }
    EXPECT_EQ(record->valueEndgame, expectedValue);
    if (c.value != None) {
      ASSERT_NE(record->valueEndgame, nullptr);
      EXPECT_EQ(record->valueEndgame->strongSide(), c.valueSide);
    }

    for (Color side : {White, Black}) {
      const EndgameBase<ScaleFactor>* expected = nullptr;
      switch (c.scaling[side]) {
        case Registered: expected = fresh.endgames().scalingEndgameFor(key); break;
        case BishopRook: expected = bishopRookPawnsEndgame(side); break;
        case QueenRook: expected = queenVsRookPawnsEndgame(side); break;
        case RookPawns: expected = rookPawnsVsKingEndgame(side); break;
        case PawnPawn: expected = pawnVsPawnEndgame(side); break;
        default: break;
      }
      EXPECT_EQ(record->scalingEndgame[side], expected) << "side " << side;
      if (c.scaling[side] != None) {
        ASSERT_NE(record->scalingEndgame[side], nullptr);
        EXPECT_EQ(record->scalingEndgame[side]->strongSide(), side);
      }
    }

    // A named evaluator settles the material on its own: no imbalance, no space term.
    if (c.value != None || c.scaling[White] == Registered || c.scaling[Black] == Registered) {
      EXPECT_EQ(record->imbalance, 0);
      EXPECT_EQ(record->spaceMultiplier, 0);
      EXPECT_EQ(record->scaleFactor[White], ScaleNormal);
      EXPECT_EQ(record->scaleFactor[Black], ScaleNormal);
    }
  }
}

TEST_F(MaterialTableTest, ScaleFactorAsksTheScalingEvaluatorFirst) {
  // Rook pawns against a bare king on the file in front of them: the evaluator draws.
  const Position drawn = positionFromFen("8/8/8/k7/8/P7/P7/4K3 w - - 0 1");
  EXPECT_EQ(table.probe(drawn)->scaleFactorFor(drawn, White), ScaleDraw);
  // The king off the file and away from the corner: the pattern is absent, so the default.
  const Position open = positionFromFen("8/8/8/1k6/8/P7/P7/4K3 w - - 0 1");
  EXPECT_EQ(table.probe(open)->scaleFactorFor(open, White), ScaleNormal);
  // A side without its own evaluator gets its default factor: here 0 for the bare king.
  EXPECT_EQ(table.probe(open)->scaleFactorFor(open, Black), ScaleDraw);
}

// A FEN with the given white material and Black's full army: white pieces on their home squares
// (a second piece of a kind on the king side), pawns from the a-file.
std::string fenWithWhiteMaterial(int pawns, int knights, int bishops, int rooks, int queens) {
  std::string rank1;
  const char home[8] = {rooks > 0 ? 'R' : '1', knights > 0 ? 'N' : '1', bishops > 0 ? 'B' : '1',
                        queens > 0 ? 'Q' : '1', 'K',                    bishops > 1 ? 'B' : '1',
                        knights > 1 ? 'N' : '1', rooks > 1 ? 'R' : '1'};
  rank1.assign(home, 8);
  const std::string rank2 = std::string(pawns, 'P') + (pawns < 8 ? std::to_string(8 - pawns) : "");
  return "rnbqkbnr/pppppppp/8/8/8/8/" + rank2 + "/" + rank1 + " w - - 0 1";
}

void expectSameRecord(const MaterialRecord& a, const MaterialRecord& b) {
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.imbalance, b.imbalance);
  EXPECT_EQ(a.phase, b.phase);
  EXPECT_EQ(a.spaceMultiplier, b.spaceMultiplier);
  EXPECT_EQ(a.valueEndgame, b.valueEndgame);
  for (Color c : {White, Black}) {
    EXPECT_EQ(a.scaleFactor[c], b.scaleFactor[c]);
    EXPECT_EQ(a.scalingEndgame[c], b.scalingEndgame[c]);
  }
}

// Two material balances whose keys share a slot overwrite each other; each probe must still
// give what a fresh table computes.
TEST_F(MaterialTableTest, SlotCollisionGivesTheFreshResult) {
  struct Counts { int pawns, knights, bishops, rooks, queens; };
  auto keyOf = [](const Counts& n) {
    Key key = 0;
    const int count[] = {0, n.pawns, n.knights, n.bishops, n.rooks, n.queens};
    for (PieceType t = Pawn; t <= Queen; ++t)
      for (int i = 0; i < count[t]; ++i) key ^= PieceSquareKey[White][t][i];
    return key;
  };
  std::vector<Counts> seen;
  Counts first{}, second{};
  bool found = false;
  for (int p = 0; p <= 8 && !found; ++p)
    for (int n = 0; n <= 2 && !found; ++n)
      for (int b = 0; b <= 2 && !found; ++b)
        for (int r = 0; r <= 2 && !found; ++r)
          for (int q = 0; q <= 1 && !found; ++q) {
            const Counts counts{p, n, b, r, q};
            for (const Counts& other : seen)
              if (((keyOf(other) ^ keyOf(counts)) & (MaterialTable::Size - 1)) == 0) {
                first = other, second = counts, found = true;
                break;
              }
            seen.push_back(counts);
          }
  ASSERT_TRUE(found) << "no two balances share a slot";

  const Position one = positionFromFen(
      fenWithWhiteMaterial(first.pawns, first.knights, first.bishops, first.rooks, first.queens));
  const Position two = positionFromFen(fenWithWhiteMaterial(second.pawns, second.knights,
                                                         second.bishops, second.rooks,
                                                         second.queens));
  ASSERT_NE(one.materialSignature(), two.materialSignature());
  ASSERT_EQ(table.slotOf(one.materialSignature()), table.slotOf(two.materialSignature()));

  MaterialTable referenceOne, referenceTwo;
  const MaterialRecord expectedOne = *referenceOne.probe(one);
  const MaterialRecord expectedTwo = *referenceTwo.probe(two);

  const MaterialRecord* record = table.probe(one);
  expectSameRecord(*record, expectedOne);
  EXPECT_EQ(table.probe(two), record);
  expectSameRecord(*record, expectedTwo);
  table.probe(one);
  expectSameRecord(*record, expectedOne);
}

// Swapping the colours swaps everything in the record and turns the imbalance round.
TEST_F(MaterialTableTest, MirroredPositionsGiveMirroredRecords) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqk1nr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1",
      "r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R2QK1NR w KQkq - 0 1",
      "r1b1k2r/pp3ppp/2n5/8/8/5N2/PP3PPP/2B1KB1R w K - 0 1",
      "3qk3/8/8/8/8/8/8/R3K2R w - - 0 1",
      "4k2r/8/8/8/8/8/8/R1B1K3 w - - 0 1",
      "4k3/p7/8/8/8/8/8/1N2K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w - - 0 1",
      "4k3/8/8/2n5/8/8/8/2B1K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1",
      "4k2r/8/8/8/8/8/4P3/R3K3 w - - 0 1",
      "4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1",
      "4k3/3rp3/8/8/8/8/8/3QK3 w - - 0 1",
      "4k3/8/8/8/8/8/PP6/4K3 w - - 0 1",
      "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    const Position pos = positionFromFen(fen);
    Position mirrored = pos;
    mirrored.mirror();
    MaterialTable mirrorTable;
    const MaterialRecord* a = table.probe(pos);
    const MaterialRecord* b = mirrorTable.probe(mirrored);
    EXPECT_EQ(a->imbalance, -b->imbalance);
    EXPECT_EQ(a->phase, b->phase);
    EXPECT_EQ(a->spaceMultiplier, b->spaceMultiplier);
    ASSERT_EQ(a->valueEndgame == nullptr, b->valueEndgame == nullptr);
    if (a->valueEndgame) {
      EXPECT_EQ(a->valueEndgame->strongSide(), ~b->valueEndgame->strongSide());
    }
    for (Color c : {White, Black}) {
      EXPECT_EQ(a->scaleFactor[c], b->scaleFactor[~c]);
      ASSERT_EQ(a->scalingEndgame[c] == nullptr, b->scalingEndgame[~c] == nullptr);
      if (a->scalingEndgame[c]) {
        EXPECT_EQ(a->scalingEndgame[c]->strongSide(), ~b->scalingEndgame[~c]->strongSide());
      }
    }
  }
}

}  // namespace
