/*
 * Checks the specialised endgame evaluators against numbers worked out by hand. A table row gives
 * a FEN and its expected result; expectOnEveryMirror turns the FEN into four mirror images, lets
 * an EvaluatorChoice pick the evaluator for each and compares the results exactly. Evaluators for
 * fixed material come from one shared registry by material key, the generic ones from a function
 * that takes the strong colour. The registry tests stand first and check the lookup that many
 * later rows rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "support/positions.h"

namespace {

using namespace quenmoor_test;


// The registry is constructed by the first test that asks for it, not before main, and is then
// shared by the whole run.
const EndgameRegistry& registry() {
  static const EndgameRegistry instance;
  return instance;
}

// ---- Mirror images of a FEN: all four must evaluate alike

struct Variant {
  std::string fen;
  // Only generic evaluators need this flag, because their strong side is passed in by hand.
  bool coloursSwapped;
};

// A white pawn on d4 appears as a white pawn on e4, then as a black one on d5 and on e5. An
// evaluator that handles only one wing or one colour correctly therefore fails on some image.
std::vector<Variant> mirrorImages(const std::string& fen) {
  return {{fen, false},
          {fileMirroredFen(fen), false},
          {colourMirroredFen(fen), true},
          {colourMirroredFen(fileMirroredFen(fen)), true}};
}

// Chooses the evaluator for a position; `coloursSwapped` tells a generic one to take the other
// strong colour.
using EvaluatorChoice = std::function<EndgameBase<Value>*(const Position&, bool coloursSwapped)>;

// The colour flag can be ignored here: swapping the colours changes the material key, and the
// registry then returns the evaluator whose strong side is Black.
EvaluatorChoice registeredValue() {
  return [](const Position& pos, bool) { return registry().valueEndgameFor(pos.materialSignature()); };
}
// Returning a scaling evaluator through this choice compiles only while its pointer converts to
// EndgameBase<Value>*, as it does when ScaleFactor and Value name the same type.
EvaluatorChoice registeredScaling() {
  return [](const Position& pos, bool) {
    return registry().scalingEndgameFor(pos.materialSignature());
  };
}
// The factory is called anew for each image, with the opposite colour when the image has swapped
// sides. The caller names the strong side of the unmirrored FEN only.
EvaluatorChoice generic(EndgameBase<Value>* (*evaluatorFor)(Color), Color strong) {
  return [=](const Position&, bool swapped) { return evaluatorFor(swapped ? ~strong : strong); };
}

// Evaluates the position and its three mirror images: a result is in the side to move's view
// (or a scale factor), so all four must agree exactly.
void expectOnEveryMirror(const std::string& fen, const EvaluatorChoice& choose, int expected) {
  for (const Variant& variant : mirrorImages(fen)) {
    SCOPED_TRACE(variant.fen);
    Position pos;
    FenStatus status = pos.setFromFen(variant.fen);
    // A failed ASSERT returns from this helper only: the remaining images of the FEN are skipped,
    // but the calling test goes on with its next row.
    ASSERT_TRUE(status) << status.reason;
    EndgameBase<Value>* evaluator = choose(pos, variant.coloursSwapped);
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ((*evaluator)(pos), expected);
  }
}

class Endgames : public EngineTablesTest {};

// ---------------------------------------------------------------------------------------------
// Registry

struct CodeCase {
  // The strong side's pieces come first; the second K starts the weak side.
  const char* code;
  const char* whiteStrongFen;  // a legal placement of that material with White strong
  // Tells which of the registry's two maps must hold the code.
  bool scaling;
};

// The kings stand on d2 and d6 in every row, since the key depends on the material alone. A newly
// registered code needs a row here to be covered by the three registry tests.
const CodeCase RegisteredCodes[] = {
    {"KPK", "8/8/3k4/8/8/3P4/3K4/8 w - - 0 1", false},
    {"KNNK", "8/8/3k4/8/8/8/3K4/1N4N1 w - - 0 1", false},
    {"KBNK", "8/8/3k4/8/8/8/3K4/1N3B2 w - - 0 1", false},
    {"KRKP", "8/6p1/3k4/8/8/8/3K4/7R w - - 0 1", false},
    {"KRKB", "8/6b1/3k4/8/8/8/3K4/7R w - - 0 1", false},
    {"KRKN", "8/6n1/3k4/8/8/8/3K4/7R w - - 0 1", false},
    {"KQKR", "8/6r1/3k4/8/8/8/3K4/7Q w - - 0 1", false},
    {"KBBKN", "8/6n1/3k4/8/8/8/3K4/2B2B2 w - - 0 1", false},
    {"KNPK", "8/8/3k4/8/8/3P4/3K4/6N1 w - - 0 1", true},
    {"KRPKR", "8/6r1/3k4/8/8/3P4/3K4/7R w - - 0 1", true},
    {"KBPKB", "8/6b1/3k4/8/8/3P4/3K4/5B2 w - - 0 1", true},
    {"KBPKN", "8/6n1/3k4/8/8/3P4/3K4/5B2 w - - 0 1", true},
    {"KBPPKB", "8/6b1/3k4/8/8/3PP3/3K4/5B2 w - - 0 1", true},
    {"KRPPKRP", "8/5pr1/3k4/8/8/3PP3/3K4/7R w - - 0 1", true},
};

TEST_F(Endgames, CodesHaveTheMaterialKeysOfRealPositions) {
  std::vector<Key> seen;
  for (const CodeCase& c : RegisteredCodes) {
    SCOPED_TRACE(c.code);
    Position white, black;
    ASSERT_TRUE(white.setFromFen(c.whiteStrongFen));
    ASSERT_TRUE(black.setFromFen(colourMirroredFen(c.whiteStrongFen)));
    // The key derived from the letters must equal the one a position gets from its pieces, or the
    // lookup would miss in real play.
    EXPECT_EQ(materialKeyOf(c.code, White), white.materialSignature());
    EXPECT_EQ(materialKeyOf(c.code, Black), black.materialSignature());
    seen.push_back(white.materialSignature());
    seen.push_back(black.materialSignature());
  }
  // Sorting brings equal keys together, so one adjacent_find over the 28 keys finds any clash,
  // including one between the two colours of the same code.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two codes share a key";
}

TEST_F(Endgames, MalformedCodesHaveNoKey) {
  // The list covers too few or too many kings, a first letter other than K, an unknown letter, a
  // lower-case one, a digit and an overlong code. Zero means refusal, but KK below gives zero as
  // well, so the key alone cannot tell a malformed code from bare kings.
  for (const char* code : {"", "K", "KQ", "QKK", "KQKQK", "KXK", "KqK", "K1K", "KRPPPPPPK"})
    EXPECT_EQ(materialKeyOf(code, White), Key(0)) << '"' << code << '"';
  EXPECT_EQ(materialKeyOf("KK", White), Key(0));  // kings alone add nothing
}

TEST_F(Endgames, RegistryFindsEachCodeForBothStrongColoursInItsOwnMap) {
  for (const CodeCase& c : RegisteredCodes) {
    for (Color strong : {White, Black}) {
      SCOPED_TRACE(testing::Message() << c.code << " strong " << strong);
      const Key key = materialKeyOf(c.code, strong);
      EndgameBase<Value>* value = registry().valueEndgameFor(key);
      EndgameBase<ScaleFactor>* scaling = registry().scalingEndgameFor(key);
      EndgameBase<Value>* found = c.scaling ? scaling : value;
      ASSERT_NE(found, nullptr);
      // The other map must not know the key: a scale factor taken for a value, or the reverse,
      // would be a wrong score that still looks plausible.
      EXPECT_EQ(c.scaling ? value : scaling, nullptr);
      EXPECT_EQ(found->strongSide(), strong);
    }
  }
  // Material without a specialised evaluator must give null in both maps, so callers have to test
  // the pointer before using it.
  Position start;
  ASSERT_TRUE(start.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_EQ(registry().valueEndgameFor(start.materialSignature()), nullptr);
  EXPECT_EQ(registry().scalingEndgameFor(start.materialSignature()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Value endgames. Every expected number below is worked out by hand from the tables.

struct ValueCase {
  const char* idea;
  const char* fen;
  // Seen from the side to move, so the same placement changes sign with the mover.
  Value expected;
};

// The edge table gives 20 on e5, 70 on e8 and 100 on h8, so the first row is 1270 + 15000 + 20 +
// 100 = 16390. The mated king gets the ordinary corner score with no mate bonus. Only a side to
// move that has no legal move and is not in check makes the result a draw.
TEST_F(Endgames, LoneKingIsDrivenToTheEdgeAndCorner) {
  // 1270 for the rook + 15000 + edge table + 100 for kings two squares apart.
  const ValueCase cases[] = {
      {"weak king in the centre", "8/8/8/4k3/8/2K5/8/R7 w - - 0 1", 16390},
      {"weak king on the edge", "4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 16440},
      {"weak king in the corner", "7k/8/5K2/8/8/8/8/R7 w - - 0 1", 16470},
      {"seen from the weak side to move", "7k/8/5K2/8/8/8/8/R7 b - - 0 1", -16470},
      {"pawns count 258 each", "7k/8/5K2/8/8/P7/P7/R7 w - - 0 1", 16470 + 516},
      {"checkmate is no stalemate", "k6R/8/1K6/8/8/8/8/8 b - - 0 1", -16470},
      {"stalemate", "k7/1R6/1K6/8/8/8/8/8 b - - 0 1", DrawValue},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.idea);
    expectOnEveryMirror(c.fen, generic(loneKingEndgame, White), c.expected);
  }
}

TEST_F(Endgames, LoneKingWinsWithTwoBishopsOnlyOnDifferentColours) {
  // 1672 for the bishops + 100 for the corner + 10 for kings seven squares apart.
  expectOnEveryMirror("k7/8/8/8/8/8/8/2B1KB2 w - - 0 1", generic(loneKingEndgame, White),
                      KnownWinValue + 1782);
  // Bishops on c1 and e3 both run on dark squares and cannot force mate, so the known-win bonus
  // drops out while the remaining 1672 + 100 + 10 stays.
  expectOnEveryMirror("k7/8/8/8/8/4B3/8/2B1K3 w - - 0 1", generic(loneKingEndgame, White), 1782);
}

// The corner table gives 200 in the right corner, 130 in the wrong one and 120 on e5: 15000 + 100
// + 200 = 15300. The values of bishop and knight are not part of the sum. Mirroring the files
// changes the colour of both the bishop and the corner, so the match between them has to survive
// it.
TEST_F(Endgames, BishopAndKnightMateInACornerOfTheBishopsColour) {
  // 15000 + 100 for kings two squares apart + the corner table.
  const ValueCase cases[] = {
      {"dark bishop, weak king in a dark corner", "1N6/8/8/2B5/8/8/2K5/k7 w - - 0 1", 15300},
      {"dark bishop, weak king in a light corner", "1N6/8/8/2B5/8/8/5K2/7k w - - 0 1", 15230},
      {"dark bishop, weak king in the centre", "1N6/8/8/2B1k3/8/2K5/8/8 w - - 0 1", 15220},
      {"light bishop, weak king in a light corner", "1N6/8/8/1B6/8/8/5K2/7k w - - 0 1", 15300},
      {"light bishop, weak king in a dark corner", "1N6/8/8/1B6/8/8/2K5/k7 w - - 0 1", 15230},
      {"weak side to move", "1N6/8/8/2B5/8/8/2K5/k7 b - - 0 1", -15300},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.idea);
    expectOnEveryMirror(c.fen, registeredValue(), c.expected);
  }
}

// In the race rows the bracket holds the rook king's distance to the square in front of the pawn,
// the pawn king's distance to it, and the pawn's steps to queening. With kings on a8 and g6 and a
// pawn on d3 that is 6 - 4 - 2 = 0, leaving 200. The winning rows subtract only the rook king's
// distance to the pawn: a8 to d3 is 5, so 1278 - 5 = 1273. The move alone decides between those
// two results.
TEST_F(Endgames, RookAgainstPawnRace) {
  const ValueCase cases[] = {
      {"king in front of the pawn: 1278 - 2", "8/8/8/8/8/3p4/8/k2K3R w - - 0 1", 1276},
      {"the same with the pawn's side to move", "8/8/8/8/8/3p4/8/k2K3R b - - 0 1", -1276},
      {"the pawn's king far away: 1278 - 4", "7k/1K6/8/8/8/3p4/8/6R1 w - - 0 1", 1274},
      {"the pawn's king three squares off, rook's side to move", "K7/8/6k1/8/8/3p4/8/7R w - - 0 1",
       1273},
      {"the same a tempo short: 200 - 8 * (6 - 4 - 2)", "K7/8/6k1/8/8/3p4/8/7R b - - 0 1", -200},
      {"escorted pawn, rook's king far: 80 - 8 * 5", "R6K/8/8/8/8/2kp4/8/8 w - - 0 1", 40},
      {"the same, pawn's side to move", "R6K/8/8/8/8/2kp4/8/8 b - - 0 1", -40},
      {"race counted in tempi: 200 - 8 * (3 - 1 - 3)", "8/8/4K2R/8/1kp5/8/8/8 w - - 0 1", 208},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.idea);
    expectOnEveryMirror(c.fen, registeredValue(), c.expected);
  }
}

// Against a bishop the score is just the edge table: 20 on d4, 100 on a8. A knight adds a term
// that grows with its distance from its king: 20 + 10 when adjacent, 100 + 80 when seven squares
// away.
TEST_F(Endgames, RookAndQueenAgainstAPiece) {
  const ValueCase cases[] = {
      {"rook v bishop, weak king in the centre", "8/8/8/8/3k4/8/8/R3K2b w - - 0 1", 20},
      {"rook v bishop, weak king in the corner", "k7/8/8/8/8/8/8/1R2K2b w - - 0 1", 100},
      {"rook v knight beside its king: drawish", "8/8/8/8/3kn3/8/8/R3K3 w - - 0 1", 30},
      {"rook v knight cut off from its king", "k7/8/8/8/8/8/8/1R2K2n w - - 0 1", 180},
      {"queen v rook, centre: 1280 + 20 + 100", "8/8/8/3k4/8/3K4/8/Q6r w - - 0 1", 1400},
      {"queen v rook, edge: 1280 + 70 + 100", "4k3/8/4K3/8/8/8/8/Q6r w - - 0 1", 1450},
      {"queen v rook, rook's side to move", "4k3/8/4K3/8/8/8/8/Q6r b - - 0 1", -1450},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.idea);
    expectOnEveryMirror(c.fen, registeredValue(), c.expected);
  }
}

TEST_F(Endgames, TwoBishopsAgainstKnight) {
  // 857 + 100 for the kings + 32 per square between knight and king + 8 per missing knight move.
  expectOnEveryMirror("8/8/8/3kn3/8/3K4/8/2B2B2 w - - 0 1", registeredValue(), 857 + 100 + 32);
  // From h8 a knight reaches two squares, six fewer than the full eight, and it stands four
  // squares from the king on d5. That makes 857 + 100 + 128 + 48 = 1133.
  expectOnEveryMirror("7n/8/8/3k4/8/3K4/8/2B2B2 w - - 0 1", registeredValue(),
                      857 + 100 + 4 * 32 + 6 * 8);
}

TEST_F(Endgames, DrawnMaterialScoresZero) {
  expectOnEveryMirror("8/8/8/3k4/8/8/8/1N2K1N1 w - - 0 1", registeredValue(), DrawValue);
  expectOnEveryMirror("8/8/8/3k1n2/8/8/8/2B1K3 w - - 0 1", generic(minorsOnlyEndgame, White),
                      DrawValue);
  expectOnEveryMirror("8/8/8/3kbn2/8/8/8/2B1K1N1 b - - 0 1", generic(minorsOnlyEndgame, Black),
                      DrawValue);
}

// The first two rows differ only in the mover: White to move draws, Black to move loses, hence the
// minus sign. The rank index is counted from the pawn's own side, so a black pawn on d5 adds 3
// just as a white one on d4 does.
TEST_F(Endgames, KingAndPawnFollowTheBitbase) {
  // A win is 15000 + 258 + the pawn's rank index (d4 is 3, d6 is 5); mirror images put the
  // pawn on the e..h files and give it to Black.
  const ValueCase cases[] = {
      {"opposition, White to move", "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", DrawValue},
      {"opposition, Black to move", "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", -15261},
      {"king on a key square", "3k4/8/3K4/8/3P4/8/8/8 w - - 0 1", 15261},
      {"pawn on the sixth escorted", "3k4/8/2KP4/8/8/8/8/8 w - - 0 1", 15263},
      {"rook pawn against the king in the corner", "k7/8/1K6/P7/8/8/8/8 w - - 0 1", DrawValue},
      {"pawn simply lost", "8/8/8/4k3/3P4/8/8/K7 b - - 0 1", DrawValue},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.idea);
    expectOnEveryMirror(c.fen, registeredValue(), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Scaling endgames

struct ScaleCase {
  const char* idea;
  const char* fen;
  ScaleFactor expected;
};

// Taking the array by reference lets N be deduced, so the loop knows the length of any table; a
// plain pointer would lose it.
template <size_t N>
void expectScales(const ScaleCase (&cases)[N], const EvaluatorChoice& choose) {
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.idea);
    expectOnEveryMirror(c.fen, choose, c.expected);
  }
}

// ScaleNone means that the evaluator has no verdict, which differs from a draw and from a number.
// Several rows repeat a placement with the other side to move, because one tempo changes the
// answer. In the row worth 100 the pawn on d5 is three steps from d8 and the king on e6 is two:
// 128 - 24 - 4. On the seventh rank only the king's distance counts: 128 - 2 * 2 = 124.
TEST_F(Endgames, RookAndPawnAgainstRook) {
  const ScaleCase cases[] = {
      {"third-rank defence", "3k4/8/r7/3P4/4K3/8/8/7R w - - 0 1", ScaleDraw},
      {"pawn on the sixth, defender to move checks from behind", "3k4/8/2KP4/8/8/8/8/r6R b - - 0 1",
       ScaleDraw},
      {"the same with the attacker to move", "3k4/8/2KP4/8/8/8/8/r6R w - - 0 1", ScaleNone},
      {"king on the queening square, rook on the first rank", "3k4/6K1/3P4/8/8/8/8/r6R b - - 0 1",
       ScaleDraw},
      {"pawn on the seventh with the rook behind: 128 - 2 * 2", "8/3P3k/2K5/8/8/8/r7/3R4 w - - 0 1",
       124},
      {"a7 with the rook in front, the defending rook on the third", "R7/P5k1/1K6/8/8/r7/8/8 w - - 0 1",
       ScaleDraw},
      {"the same with the defending rook on the fourth", "R7/P5k1/1K6/8/r7/8/8/8 w - - 0 1",
       ScaleNone},
      {"defender right in front, attacking king two steps off", "7r/8/8/3k4/3P4/5K2/8/R7 b - - 0 1",
       ScaleDraw},
      {"the same with the attacker to move: king ahead on the file", "7r/8/8/3k4/3P4/5K2/8/R7 w - - 0 1",
       10},
      {"rook behind the pawn, king in front: 128 - 8 * 3 - 2 * 2", "7k/r7/4K3/3P4/8/8/8/3R4 w - - 0 1",
       100},
      {"the same a tempo short", "7k/r7/4K3/3P4/8/8/8/3R4 b - - 0 1", ScaleNone},
      {"defender ahead on the next file, attacker far: 24 - 2 * 4",
       "1r6/8/8/4k3/8/3P4/8/R6K w - - 0 1", 16},
      {"the same with the attacking king near", "1r6/8/8/4k3/8/3P1K2/8/R7 w - - 0 1", ScaleNone},
  };
  expectScales(cases, registeredScaling());
}

TEST_F(Endgames, RookPawnWithRookInFrontDrawsWhereverTheAttackingKingStands) {
  int placements = 0;
  for (Square king = SqA1; king <= SqH8; ++king) {
    const std::string fen = withPieceAdded("R7/P5k1/8/8/8/8/8/r7 w - - 0 1", king, 'K');
    // An empty string means the king could not be added, as on an occupied square.
    if (fen.empty()) continue;
    Position pos;
    // The FEN is tried here first because expectOnEveryMirror treats one that is refused as a
    // failure.
    if (!pos.setFromFen(fen)) continue;  // the king would touch the other
    ++placements;
    expectOnEveryMirror(fen, registeredScaling(), ScaleDraw);
  }
  // Four squares are taken and eight more touch the king on g7, which leaves at most 52. The lower
  // bound keeps the test from passing when nearly every placement is skipped.
  EXPECT_GT(placements, 40);
}

// In the second row Black's pawn stands on a7 instead of g6, so nothing on the f, g or h file
// stops the white pawns and the scaling must not apply.
TEST_F(Endgames, RookAndTwoPawnsAgainstRookAndPawn) {
  const ScaleCase cases[] = {
      {"king in front of blocked pawns on ranks 4 and 5", "1r6/6k1/6p1/6P1/5P2/8/4K3/R7 w - - 0 1",
       20},
      {"both pawns passed", "1r6/p5k1/8/6P1/5P2/8/4K3/R7 w - - 0 1", ScaleNone},
  };
  expectScales(cases, registeredScaling());
}

// A bishop on f1 runs on light squares and can never control h8, where the h-pawns queen; one on
// c1 can. The king must also be near that corner, or on the next file and ahead of the front pawn:
// g6 against h4 draws, g4 against h5 does not. One pawn off the rook file ends the rule.
TEST_F(Endgames, BishopAndRookPawnsOfTheWrongColour) {
  const ScaleCase cases[] = {
      {"light bishop, king next to the dark corner", "6k1/8/8/7P/8/8/8/4KB2 w - - 0 1", ScaleDraw},
      {"dark bishop controls the corner", "6k1/8/8/7P/8/8/8/2B1K3 w - - 0 1", ScaleNone},
      {"king beside the pawns and ahead of them", "8/8/6k1/8/7P/7P/8/4KB2 w - - 0 1", ScaleDraw},
      {"king beside but behind the front pawn", "8/8/8/7P/6k1/8/8/4KB2 w - - 0 1", ScaleNone},
      {"a pawn on another file", "6k1/8/8/7P/8/8/1P6/4KB2 w - - 0 1", ScaleNone},
  };
  expectScales(cases, generic(bishopRookPawnsEndgame, White));
}

// The pawn on g7 guards f6 but not c6, so only the first rook is held. White's king may come as
// far as the fifth rank; on d6 it has reached the rook's own rank and the fortress no longer
// counts.
TEST_F(Endgames, QueenAgainstRookFortress) {
  const ScaleCase cases[] = {
      {"rook on the third defended by a pawn", "6k1/6p1/5r2/8/8/8/3Q4/4K3 w - - 0 1", ScaleDraw},
      {"rook on the third undefended", "6k1/6p1/2r5/8/8/8/3Q4/4K3 w - - 0 1", ScaleNone},
      {"queen's king in the centre", "6k1/6p1/5r2/3K4/8/8/3Q4/8 w - - 0 1", ScaleDraw},
      {"queen's king on the sixth", "6k1/6p1/3K1r2/8/8/8/3Q4/8 w - - 0 1", ScaleNone},
  };
  expectScales(cases, generic(queenVsRookPawnsEndgame, White));
}

// The defender must be ahead of all the pawns: on a4, behind the pawn on a5, it gets no draw
// although another pawn is still below it. On b7 it is off the file but touches a8, which is
// enough.
TEST_F(Endgames, RookPawnsAgainstKing) {
  const ScaleCase cases[] = {
      {"king on the file ahead of every pawn", "8/8/8/k7/8/P7/P7/7K w - - 0 1", ScaleDraw},
      {"king beside the pawns", "8/8/8/1k6/8/P7/P7/7K w - - 0 1", ScaleNone},
      {"king next to the corner", "8/1k6/8/8/8/P7/P7/7K w - - 0 1", ScaleDraw},
      {"king on the file behind a pawn", "8/8/8/P7/k7/8/P7/7K w - - 0 1", ScaleNone},
      {"pawns on two files", "8/8/8/k7/8/P7/1P6/7K w - - 0 1", ScaleNone},
  };
  expectScales(cases, generic(rookPawnsVsKingEndgame, White));
}

// The evaluator leaves Black's pawn out and asks the bitbase about the rest. In the last row that
// answer would be a draw, since the king on c5 wins the b-pawn, so ScaleNone shows that a pawn
// this far advanced skips the probe.
TEST_F(Endgames, PawnAgainstPawn) {
  const ScaleCase cases[] = {
      {"a drawn king and pawn ending", "8/7p/8/3k4/3P4/8/8/K7 w - - 0 1", ScaleDraw},
      {"a won king and pawn ending", "3k4/7p/3K4/8/3P4/8/8/8 w - - 0 1", ScaleNone},
      {"pawn on the fifth, bitbase not asked", "8/7p/8/1Pk5/8/8/8/K7 w - - 0 1", ScaleNone},
  };
  expectScales(cases, generic(pawnVsPawnEndgame, White));
}

TEST_F(Endgames, MinorPieceAndPawn) {
  // The pawn on a7 gives check to b8, so Black has to be the side to move. The same setup one file
  // over must not be called a draw.
  const ScaleCase knightCases[] = {
      {"knight and a7 against a king on b8", "1k6/P7/8/8/8/8/8/4K1N1 b - - 0 1", ScaleDraw},
      {"knight and b7", "1k6/1P6/8/8/8/8/8/4K1N1 b - - 0 1", ScaleNone},
  };
  expectScales(knightCases, registeredScaling());

  // Square colour settles most rows. The bishop on c1 is dark: it can never drive a king from d7,
  // but it can from d8. Watching the path also needs distance: both a4 and c8 bear on d7, yet only
  // the bishop three squares from the pawn counts. Against pawns on d5 and e4 the defenders must
  // hold both d6 and e5; from a3 the bishop's line ends at its own king on d6, so e5 stays open.
  const ScaleCase bishopCases[] = {
      {"bishop v knight, king blockades off the bishop's colour",
       "8/3k4/8/3P4/8/6n1/8/2B1K3 w - - 0 1", ScaleDraw},
      {"bishop v knight, king on the eighth on the bishop's colour",
       "3k4/8/8/3P4/8/6n1/8/2B1K3 w - - 0 1", ScaleNone},
      {"opposite bishops, pawn not past the fifth", "7k/8/8/3P1b2/8/8/4K3/2B5 w - - 0 1",
       ScaleDraw},
      {"same-coloured bishops", "7k/6b1/8/3P4/8/8/4K3/2B5 w - - 0 1", ScaleNone},
      {"opposite bishops, the path watched from afar", "7k/8/3P4/8/b7/8/4K3/2B5 w - - 0 1",
       ScaleDraw},
      {"opposite bishops, the watching bishop too near", "2b4k/8/3P4/8/8/8/4K3/2B5 w - - 0 1",
       ScaleNone},
      {"opposite bishops, king on the path on the bishop's colour",
       "3k4/8/3P4/8/8/8/4K3/2B4b w - - 0 1", ScaleDraw},
      {"opposite bishops against doubled pawns, king in front",
       "8/3k4/8/3P4/3P4/7b/8/2B1K3 w - - 0 1", ScaleDraw},
      {"the same with the king on the bishop's colour", "3k4/8/8/3P4/3P4/7b/8/2B1K3 w - - 0 1",
       ScaleNone},
      {"adjacent pawns, king and bishop blockade both", "8/8/3k4/3Pb3/4P3/8/8/5BK1 w - - 0 1",
       ScaleDraw},
      {"adjacent pawns, the bishop elsewhere", "8/8/3k4/3P4/4P3/b7/8/5BK1 w - - 0 1", ScaleNone},
      {"adjacent pawns, king beside the front pawn, bishop in front of it",
       "8/8/3b4/3Pk3/4P3/8/8/5BK1 w - - 0 1", ScaleDraw},
      {"adjacent pawns, king beside the front pawn, bishop watching from afar",
       "1b6/8/8/3Pk3/4P3/8/8/5BK1 w - - 0 1", ScaleDraw},
  };
  // The rows mix three kinds of material, and the registry picks the matching evaluator for each
  // from its key.
  expectScales(bishopCases, registeredScaling());
}

}  // namespace
