// The static evaluation: worked examples of single terms, king safety, passed and unstoppable
// pawns, scaling, and colour symmetry over hand-picked and randomly played positions.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "eval/evaluation_context.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"
#include "movegen/movegen.h"
#include "support/positions.h"

namespace {


class EvaluationTest : public quenmoor_test::OwnedPositionsTest {
 protected:
  // The breakdown of a position that the general evaluation handles (no value endgame).
  static EvaluationBreakdown breakdownOf(const std::string& fen, bool chess960 = false) {
    EvaluationBreakdown b = evaluateWithBreakdown(at(fen, chess960), caches());
    EXPECT_FALSE(b.decidedByEndgame) << fen;
    return b;
  }

  static Value valueOf(const std::string& fen, Value* margin = nullptr) {
    Value m = 0;
    Value v = evaluate(at(fen), m, caches());
    if (margin) *margin = m;
    return v;
  }
};

// -------------------------------------------------------------------------------------------
// Whole evaluations

TEST_F(EvaluationTest, StartPositionIsWorthTheTempoToEitherSide) {
  // Everything but the tempo cancels; (24 * 128 + 11 * 0) / 128 = 24, already a multiple of 8.
  Value margin = -1;
  EXPECT_EQ(valueOf(StartFen, &margin), 24);
  EXPECT_EQ(margin, 0);
  EXPECT_EQ(valueOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", &margin), 24);
  EXPECT_EQ(margin, 0);
}

TEST_F(EvaluationTest, ValueEndgameReplacesTheWholeEvaluation) {
  struct Case {
    const char* fen;
    Value expected;
  } cases[] = {
      {"8/8/3k4/8/8/3NK3/8/8 w - - 0 1", 0},      // king and knight against king
      {"8/8/3k4/8/8/3NK3/8/8 b - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/1n2KB2 w - - 0 1", 0},    // a minor piece each
  };
  for (const Case& c : cases) {
    Value margin = -1;
    EXPECT_EQ(valueOf(c.fen, &margin), c.expected) << c.fen;
    EXPECT_EQ(margin, 0) << c.fen;
    EXPECT_TRUE(evaluateWithBreakdown(at(c.fen), caches()).decidedByEndgame) << c.fen;
  }

  // A won ending keeps the evaluator's own value, whatever the general terms would say.
  const Position pos = at("8/8/3k4/8/8/4K3/8/R7 w - - 0 1");
  Value margin = -1;
  const MaterialRecord* material = worker->materialTable().probe(pos);
  ASSERT_TRUE(material->hasValueEndgame());
  EXPECT_EQ(evaluate(pos, margin, caches()), material->evaluateValueEndgame(pos));
  EXPECT_EQ(margin, 0);
}

// The value is the blend rounded to a multiple of 8, halves up: 3 -> 0, 4 -> 8, -4 -> 0,
// -5 -> -8. Checked on the unrounded blend of many positions against that rule written out;
// one of them (the bishop ending, 228) lies exactly halfway and must go up.
TEST_F(EvaluationTest, ValuesAreRoundedToTheGrainHalvesUp) {
  auto roundedByHand = [](int v) {
    int down = v >= 0 ? v / 8 * 8 : -((-v + 7) / 8) * 8;  // floor to a multiple of 8
    return v - down >= 4 ? down + 8 : down;
  };
  bool halfwayChecked = false;

  const char* fens[] = {
      StartFen,
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
      "4k3/8/8/3b4/8/8/4PP2/2B1K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    const EvaluationBreakdown b = breakdownOf(fen);
    EXPECT_EQ(b.whiteValue, roundedByHand(b.unroundedValue)) << fen;
    EXPECT_EQ(b.whiteValue % 8, 0) << fen;
    if (((b.unroundedValue % 8) + 8) % 8 == 4) halfwayChecked = true;
  }
  EXPECT_TRUE(halfwayChecked) << "no position lies halfway between two multiples of 8";
}

TEST_F(EvaluationTest, ThePhaseBlendsMiddleGameAndEndGame) {
  // Full material: the middle-game half alone. Kings and pawns: the end-game half alone.
  EvaluationBreakdown full = breakdownOf("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  EXPECT_EQ(full.phase, 128);
  EXPECT_EQ(full.unroundedValue, midgameValue(full.terms[White][TotalTerm]));

  EvaluationBreakdown pawns = breakdownOf("8/5k2/2p3p1/8/3P4/1P3K2/8/8 w - - 0 1");
  EXPECT_EQ(pawns.phase, 0);
  EXPECT_EQ(pawns.unroundedValue,
            endgameValue(pawns.terms[White][TotalTerm]) * pawns.scaleFactor / 64);
}

// -------------------------------------------------------------------------------------------
// Piece terms

TEST_F(EvaluationTest, KnightOutpostsGrowWithPawnSupportAndMissingMinors) {
  struct Case {
    const char* fen;
    int bonus;
  } cases[] = {
      // e5 protected by the d4 pawn, no black minor that could trade it: 35 + 35 + 35 / 2.
      {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", 87},
      // A black bishop on the light squares (c8) cannot reach e5: still the full bonus.
      {"2b1k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", 87},
      // One on the dark squares (f8) can: 35 + 35 / 2.
      {"4kb2/8/8/4N3/3P4/8/8/4K3 w - - 0 1", 52},
      // Any black knight can: 35 + 35 / 2.
      {"4k1n1/8/8/4N3/3P4/8/8/4K3 w - - 0 1", 52},
      // Unprotected: the table entry alone.
      {"4k3/p7/8/4N3/8/8/7P/4K3 w - - 0 1", 35},
      // A black pawn on f7 can still come to f6 and drive the knight away.
      {"4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", 0},
      // The edge is no outpost at all.
      {"4k3/8/8/7N/6P1/8/8/4K3 w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    const EvaluationBreakdown b = breakdownOf(c.fen);
    EXPECT_EQ(b.terms[White][KnightTerm], makeScore(c.bonus, c.bonus)) << c.fen;
  }
}

TEST_F(EvaluationTest, RookBesideItsKingBehindItsPawnsIsTrapped) {
  struct Case {
    const char* fen;
    Score rookTerm;
  } cases[] = {
      // No safe square: 180 in the middle game, halved while a castling right is held.
      {"4k3/p7/8/8/8/8/5PPP/6KR w - - 0 1", makeScore(-180, 0)},
      {"4k3/p7/8/8/8/8/5PPP/6KR w K - 0 1", makeScore(-90, 0)},
      // Without the h-pawn the rook is free and gets the file instead.
      {"4k3/p7/8/8/8/8/5PP1/6KR w - - 0 1", makeScore(43, 21)},
      {"4k3/7p/8/8/8/8/5PP1/6KR w - - 0 1", makeScore(19, 10)},
      // The same on the queen side, the king on b1 and the rook in the corner.
      {"4k3/7p/8/8/8/8/PPP5/RK6 w - - 0 1", makeScore(-180, 0)},
      // A king that has left the back rank does not shut its rook in.
      {"4k3/p7/8/8/8/6K1/5PPP/6NR w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    const EvaluationBreakdown b = breakdownOf(c.fen);
    EXPECT_EQ(b.terms[White][RookTerm], c.rookTerm) << c.fen;
  }
}

TEST_F(EvaluationTest, CorneredBishopsAreOnlyPenalisedInChess960) {
  struct Case {
    const char* fen;
    int penalty;  // of both White bishops together, in both halves
  } cases[] = {
      // b2 and g2 in front, the squares before them free, nothing behind: half each.
      {"bnrkqrnb/pppppppp/8/8/8/8/PPPPPPPP/BNRKQRNB w - - 0 1", 100},
      // The b2 pawn cannot move: the a1 bishop pays double.
      {"bnrkqrnb/pppppppp/8/8/8/1N6/PPPPPPPP/B1RKQRNB w - - 0 1", 250},
      // A second pawn on c3 closes the diagonal behind b2: the full penalty.
      {"bnrkqrnb/pppppppp/8/8/8/2P5/PP1PPPPP/BNRKQRNB w - - 0 1", 150},
      // Nothing on b2 or g2: no penalty.
      {"bnrkqrnb/pppppppp/8/8/8/1P4P1/P1PPPP1P/BNRKQRNB w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(breakdownOf(c.fen, true).terms[White][BishopTerm],
              makeScore(-c.penalty, -c.penalty))
        << c.fen;
    EXPECT_EQ(breakdownOf(c.fen, false).terms[White][BishopTerm], 0) << c.fen;
  }
}

TEST_F(EvaluationTest, XRayPinsAndPiecesOnTheSeventh) {
  struct Case {
    const char* fen;
    EvaluationTerm term;
    Score expected;
  } cases[] = {
      // Bishop b5 pins the knight on d7 to the king on e8: the bishop-on-knight bonus.
      {"4k3/p2n4/8/1B6/8/8/7P/4K3 w - - 0 1", BishopTerm, makeScore(24, 49)},
      // Two pieces in between pin nothing.
      {"4k3/p2n4/2n5/1B6/8/8/7P/4K3 w - - 0 1", BishopTerm, 0},
      // Our own piece in between is no pin either.
      {"4k3/p2N4/8/1B6/8/8/7P/4K3 w - - 0 1", BishopTerm, 0},
      // A rook on the seventh with the king on the eighth; open file too.
      {"4k3/R7/7p/8/8/8/7P/4K3 w - - 0 1", RookTerm, makeScore(47 + 43, 98 + 21)},
      // The king off the eighth rank takes the seventh-rank bonus away.
      {"8/R7/4k2p/8/8/8/7P/4K3 w - - 0 1", RookTerm, makeScore(43, 21)},
      {"4k3/Q7/7p/8/8/8/8/4K3 w - - 0 1", QueenTerm, makeScore(27, 54)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(breakdownOf(c.fen).terms[White][c.term], c.expected) << c.fen;
}

TEST_F(EvaluationTest, BishopsSeeThroughQueensAndRooksThroughRooks) {
  // Bishop a1 behind the b2 queen reaches c3..h8: 6 safe squares (b2 is our own). The queen
  // attacks 23 squares, 22 of them safe (a1 is our own).
  EXPECT_EQ(breakdownOf("6k1/7p/8/8/8/8/1Q6/B6K w - - 0 1").terms[White][MobilityTerm],
            applyWeight(makeScore(57 + 20, 52 + 35), builtInWeights().mobility));
  // Doubled rooks: a1 sees a2..a8 and b1..g1 (12 safe), a2 sees a1, a3..a8 and b2..h2 (13).
  EXPECT_EQ(breakdownOf("6k1/7p/8/8/8/8/R7/R6K w - - 0 1").terms[White][MobilityTerm],
            applyWeight(makeScore(29 + 30, 116 + 117), builtInWeights().mobility));
}

TEST_F(EvaluationTest, PiecesAttackedByPawnsArePenalised) {
  // The d4 knight is hit by the e5 pawn, the c4 bishop by the b5 pawn, the rook on the open
  // f-file by e5 and g5.
  const EvaluationBreakdown b = breakdownOf("4k3/8/8/1p2p1p1/2BN1R2/8/8/4K3 w - - 0 1");
  EXPECT_EQ(b.terms[White][KnightTerm], makeScore(-56, -70));
  EXPECT_EQ(b.terms[White][BishopTerm], makeScore(-56, -70));
  EXPECT_EQ(b.terms[White][RookTerm], makeScore(-76 + 43, -99 + 21));
}

TEST_F(EvaluationTest, ThreatsCountEachVictimKindOncePerAttackerKind) {
  // The e5 knight forks an undefended rook and queen: (41, 100) twice. Black in turn gets the
  // bonus for White's loose knight.
  const EvaluationBreakdown fork = breakdownOf("k7/3r1q2/8/4N3/8/8/8/7K w - - 0 1");
  EXPECT_EQ(fork.terms[White][ThreatTerm], makeScore(82, 200));
  EXPECT_EQ(fork.terms[Black][ThreatTerm], makeScore(25, 10));

  // Two rooks attacked by one knight still count once; a pawn-protected rook not at all.
  const EvaluationBreakdown twoRooks = breakdownOf("k7/3r1r2/8/4N3/8/8/8/7K w - - 0 1");
  EXPECT_EQ(twoRooks.terms[White][ThreatTerm], makeScore(41, 100));
  const EvaluationBreakdown protectedRook = breakdownOf("k7/1p6/2r5/4N3/8/8/8/7K w - - 0 1");
  EXPECT_EQ(protectedRook.terms[White][ThreatTerm], 0);

  // Two loose enemy minors earn the bonus twice.
  const EvaluationBreakdown loose = breakdownOf("k7/p7/2n2b2/8/8/8/7P/7K w - - 0 1");
  EXPECT_EQ(loose.terms[White][ThreatTerm], makeScore(50, 20));
}

TEST_F(EvaluationTest, SpaceCountsSafeCentreSquaresAndThoseBehindPawnsTwice) {
  struct Case {
    const char* fen;
    int multiplier;  // minor pieces on the board, squared
    int white, black;
  } cases[] = {
      // After d4 and e4: d2, e2, c3, d3, e3, f3, c4, f4 are safe, and d2, d3, e2, e3 lie
      // behind the pawns: 8 + 4. Black keeps c6..f6, the fifth rank being under White's pawns.
      {"rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 1", 64, 12, 4},
      // Without the c1 bishop, the d5 knight's f4 is a square White no longer covers; e3 and
      // c3 stay, guarded by the f2 and b2 pawns.
      {"r1bqkbnr/pppppppp/8/3n4/3PP3/8/PPP2PPP/RN1QKBNR w KQkq - 0 1", 49, 11, 4},
  };
  for (const Case& c : cases) {
    const EvaluationBreakdown b = breakdownOf(c.fen);
    ASSERT_EQ(worker->materialTable().probe(at(c.fen))->spaceMultiplier, c.multiplier) << c.fen;
    EXPECT_EQ(b.terms[White][SpaceTerm],
              applyWeight(makeScore(c.multiplier * c.white, 0), builtInWeights().space))
        << c.fen;
    EXPECT_EQ(b.terms[Black][SpaceTerm],
              applyWeight(makeScore(c.multiplier * c.black, 0), builtInWeights().space))
        << c.fen;
  }

  // Forty-four minor pieces and White's pawns on the fifth rank: all twelve squares are safe and
  // behind the pawns, 44 * 44 * 24 = 46464 before the weight, more than a packed half holds.
  const char* crowded = "kbnbnbnb/ppnbnbpp/nbnbnbnb/nbPPPPn1/8/BNBNBNB1/BNBNBNBN/KNBNBNBN w - - 0 1";
  EXPECT_EQ(breakdownOf(crowded).terms[White][SpaceTerm],
            makeScore(1936 * 24 * midgameValue(builtInWeights().space) / 256, 0));
}

// -------------------------------------------------------------------------------------------
// Scaling

TEST_F(EvaluationTest, OppositeColouredBishopsScaleTheEndgameDown) {
  struct Case {
    const char* fen;
    ScaleFactor scale;
  } cases[] = {
      // Bishops only and a single pawn.
      {"7k/8/4P3/8/8/8/8/2b1KB2 w - - 0 1", 8},
      // Bishops only and more pawns.
      {"7k/8/4P3/8/8/3P4/P7/2b1KB2 w - - 0 1", 32},
      // Other pieces beside the bishops.
      {"6nk/8/4P3/8/8/3P4/P7/2b1KBN1 w - - 0 1", 50},
      // Bishops of the same colour are no reason to scale.
      {"7k/8/4P3/8/8/3P4/P7/1b2KB2 w - - 0 1", 64},
  };
  for (const Case& c : cases) {
    const EvaluationBreakdown b = breakdownOf(c.fen);
    ASSERT_GT(endgameValue(b.terms[White][TotalTerm]), 0) << c.fen;
    EXPECT_EQ(b.scaleFactor, c.scale) << c.fen;
  }
}

// -------------------------------------------------------------------------------------------
// King safety

// The attack units behind a danger value, for danger below the cap.
int unitsOf(int row, Value danger) {
  for (int units = 0; units < KingDangerUnits; ++units)
    if (midgameValue(builtInWeights().kingDanger[row][units]) == danger) return units;
  return -1;
}

// White's queen, rooks and minor pieces bear down on the black king.
constexpr const char* KingHunt = "r4rk1/pp3pbp/3p1np1/q1pP2N1/2P1PQ2/2N5/PP4PP/R4RK1 w - - 0 1";

TEST_F(EvaluationTest, KingDangerNeedsAQueenAndARookOrMore) {
  struct Case {
    const char* fen;
  } cases[] = {
      // No queen: rooks and minors swarm the king without danger.
      {"6k1/5p1p/5RpB/6N1/8/8/5PPP/5RK1 w - - 0 1"},
      // A queen but only a bishop beside it: 2521 + 836 <= 3790.
      {"6k1/5p1p/6pB/7Q/8/8/5PPP/6K1 w - - 0 1"},
      // One attacker in the zone is not enough.
      {"6k1/5p1p/6p1/7Q/8/8/5PPP/R5K1 w - - 0 1"},
  };
  for (const Case& c : cases) {
    const Position pos = at(c.fen);
    const EvaluationBreakdown b = evaluateWithBreakdown(pos, caches());
    PawnRecord* pawns = worker->pawnTable().probe(pos);
    EXPECT_EQ(b.terms[Black][KingSafetyTerm], pawns->kingShelter(pos, Black)) << c.fen;
    EXPECT_EQ(b.margin[Black], 0) << c.fen;
  }

  // With a real attack the black king pays, and its margin is that danger.
  const Position pos = at(KingHunt);
  const EvaluationBreakdown b = evaluateWithBreakdown(pos, caches());
  const Score shelter = worker->pawnTable().probe(pos)->kingShelter(pos, Black);
  EXPECT_GT(b.margin[Black], 0);
  EXPECT_EQ(b.terms[Black][KingSafetyTerm], shelter - makeScore(b.margin[Black], 0));
}

TEST_F(EvaluationTest, TheRootSidesKingIsWeighedByItsOwnRow) {
  // Black to move under attack: as the root side its king uses row 1 (weight 247), as the
  // other side row 0 (weight 259), for the same attack units.
  const std::string fen = "r4rk1/pp3pbp/3p1np1/q1pP2N1/2P1PQ2/2N5/PP4PP/R4RK1 b - - 0 1";
  EvaluationCaches asBlack = caches();
  asBlack.rootSide = Black;
  Value asRoot = 0;
  evaluate(at(fen), asRoot, asBlack);
  Value asOther = 0;
  evaluate(at(fen), asOther, caches());

  EXPECT_LT(asRoot, asOther);
  const int units = unitsOf(1, asRoot);
  ASSERT_GT(units, 0);
  EXPECT_EQ(asOther, midgameValue(builtInWeights().kingDanger[0][units]));
}

TEST_F(EvaluationTest, ContactChecksCountDoubleForTheSideToMove) {
  // The queen on h6, supported by the g5 knight, can take on h7 with check; White's rook and
  // queen make the attack count.
  const std::string placement = "6k1/5p1p/6pQ/6N1/8/8/5PPP/5RK1";
  const EvaluationBreakdown whiteToMove = breakdownOf(placement + " w - - 0 1");
  const EvaluationBreakdown blackToMove = breakdownOf(placement + " b - - 0 1");
  const int unitsWhiteToMove = unitsOf(0, whiteToMove.margin[Black]);
  const int unitsBlackToMove = unitsOf(0, blackToMove.margin[Black]);
  ASSERT_GT(unitsBlackToMove, 0);
  EXPECT_EQ(unitsWhiteToMove - unitsBlackToMove, 6);  // one queen contact square: h7
}

TEST_F(EvaluationTest, AttackUnitsAddUpAttackersHitsUnguardedSquaresAndChecks) {
  struct Case {
    const char* fen;
    int units;  // before the shelter's share, worked out by hand
  } cases[] = {
      // Ng5 and Qh6 reach the zone: min(25, 2 * (2 + 5) / 2) = 7. Five of their attacks land
      // next to the king, and f7, g7, h7, f8 are guarded by the king alone: 3 * (5 + 4). Qxh7
      // is a contact check backed by the knight: 6, twice with White to move. The king's
      // square g8 adds nothing, and no distant check is safe.
      {"6k1/5p1p/6pQ/6N1/8/8/5PPP/5RK1 w - - 0 1", 7 + 27 + 12},
      {"6k1/5p1p/6pQ/6N1/8/8/5PPP/5RK1 b - - 0 1", 7 + 27 + 6},
      // A knight on e4 reaches only f6, in the zone's row in front of the king's ring: a third
      // attacker, min(25, 3 * 9 / 2) = 13, and a safe knight check on f6.
      {"6k1/5p1p/6pQ/6N1/4N3/8/5PPP/5RK1 w - - 0 1", 13 + 27 + 12 + 1},
      // Ng5 and Qd3: 7 + 3 * (3 hits + f7, h7). Qxh7 is again a backed contact check, and two
      // distant checks are safe: Qd8 (3) and Re8 (2).
      {"6k1/5ppp/8/6N1/8/3Q4/8/4R1K1 w - - 0 1", 7 + 15 + 12 + 5},
      {"6k1/5ppp/8/6N1/8/3Q4/8/4R1K1 b - - 0 1", 7 + 15 + 6 + 5},
  };
  for (const Case& c : cases) {
    const Position pos = at(c.fen);
    const EvaluationBreakdown b = evaluateWithBreakdown(pos, caches());
    // A good shelter takes a unit off per 32 of its middle-game value.
    const Score shelter = worker->pawnTable().probe(pos)->kingShelter(pos, Black);
    const int units = c.units - midgameValue(shelter) / 32;
    ASSERT_GT(units, 0) << c.fen;
    EXPECT_EQ(b.margin[Black], midgameValue(builtInWeights().kingDanger[0][units])) << c.fen;
    EXPECT_EQ(b.terms[Black][KingSafetyTerm], shelter - builtInWeights().kingDanger[0][units]) << c.fen;
  }
}

TEST_F(EvaluationTest, AttackUnitsAreCappedAtTheEndOfTheTable) {
  // Everything White has is around the black king in the middle of the board.
  const EvaluationBreakdown b = breakdownOf("8/p1N1N2p/1Q3R2/2B1k3/3RB3/8/8/4K3 b - - 0 1");
  EXPECT_EQ(b.margin[Black], midgameValue(builtInWeights().kingDanger[0][99]));
  EXPECT_EQ(b.margin[Black], 1295);
}

// -------------------------------------------------------------------------------------------
// Passed pawns

TEST_F(EvaluationTest, PassedPawnTermsFollowRankKingsAndPath) {
  struct Case {
    const char* fen;
    int midgame, endgame;  // before the passed-pawn weight
  } cases[] = {
      // e7, rank factor 20: 400; 260 + 5*20*7 (black king a1 to e8) - 2*20*7 (own king h1)
      // + 20*15 (a free, undefended path). e8 is the last rank: no further king distance.
      {"8/4P3/8/8/8/n6N/8/k6K w - - 0 1", 400, 980},
      // e6, rank factor 12: 240; 170 + 5*12*6 (black king a1 to e7) - 2*12*2 (own king g5 to
      // e7) - 12*3 (own king to e8) + 12*15.
      {"8/8/4P3/6K1/8/n6N/8/k7 w - - 0 1", 240, 626},
      // e3 has no rank factor: 10 * (0 + 2) only, kings ignored.
      {"7k/8/8/8/8/4P3/8/n2N3K w - - 0 1", 0, 20},
      // Two passers side by side support each other: 20 + 20 * (2 - 1) each.
      {"7k/8/8/8/8/3PP3/8/n6K w - - 0 1", 0, 2 * (20 + 20)},
      // A rook pawn on a3 against a lone knight gains a quarter, against a rook loses one.
      {"7k/8/8/8/8/P7/8/n5RK w - - 0 1", 0, 25},
      {"7k/8/8/8/8/P7/8/r5RK w - - 0 1", 0, 15},
      // The e6 pawn again, a black rook behind it on e1 seeing through it: the whole path is
      // unsafe and nothing of White's covers it, 170 + 360 - 48 - 36 + 12*8.
      {"8/8/4P3/6K1/8/7N/8/k3r3 w - - 0 1", 240, 542},
      // A white knight on e3 cuts the rook off: the path is free again, + 12*15.
      {"8/8/4P3/6K1/8/4N3/8/k3r3 w - - 0 1", 240, 626},
  };
  for (const Case& c : cases) {
    const EvaluationBreakdown b = breakdownOf(c.fen);
    EXPECT_EQ(b.terms[White][PassedPawnTerm],
              applyWeight(makeScore(c.midgame, c.endgame), builtInWeights().passedPawns))
        << c.fen;
  }
}

TEST_F(EvaluationTest, UnstoppablePawnsWinTheRace) {
  struct Case {
    const char* fen;
    int endgame;
  } cases[] = {
      // a5 queens in 5 plies, the black king on h1 is far: 1280 - 5 * 32.
      {"8/8/8/P7/4K3/8/4N3/7k w - - 0 1", 1120},
      // The black king on b7 stands in the square of the pawn.
      {"8/1k6/8/P7/4K3/8/4N3/8 w - - 0 1", 0},
      // The king on e5 is four steps from a8, one more than the pawn needs: it catches the
      // pawn only when it is to move.
      {"8/8/8/P3k3/8/4K3/4N3/8 w - - 0 1", 1120},
      {"8/8/8/P3k3/8/4K3/4N3/8 b - - 0 1", 0},
      // Both sides queen: 5 plies against 8 is a clear race...
      {"7k/8/8/P6p/8/8/8/K7 w - - 0 1", 1120},
      // ...5 against 6 is not.
      {"7k/8/8/P7/7p/8/8/K7 w - - 0 1", 0},
      // Mirrored: Black wins the race.
      {"7K/4n3/8/4k3/p7/8/8/8 b - - 0 1", -1120},
      // With pieces on both sides nobody races.
      {"7k/8/8/P7/8/8/8/K4n1N w - - 0 1", 0},
      // Black's g4 and h4 are not passed but fast enough (6 plies against 5 + 2): g4 levers g2
      // at once with h4's help, so Black may still get a passer in time.
      {"7k/8/8/P7/6pp/8/6P1/4K3 w - - 0 1", 0},
      // With h5 instead (8 plies, too slow) g4 alone cannot get past g2.
      {"7k/8/8/P6p/6p1/8/6P1/4K3 w - - 0 1", 1120},
      // a4 needs 7 plies. Black's g3 is blocked by g2, but the black king beside g2 can win it
      // in time (2 * (1 + 1) + 4 plies)...
      {"8/8/8/8/P7/6p1/6Pk/4K3 w - - 0 1", 0},
      // ...while from h8 it cannot: 1280 - 7 * 32.
      {"7k/8/8/8/P7/6p1/6P1/4K3 w - - 0 1", 1056},
  };
  for (const Case& c : cases) {
    const EvaluationBreakdown b = breakdownOf(c.fen);
    EXPECT_EQ(b.terms[White][UnstoppablePawnTerm], makeScore(0, c.endgame)) << c.fen;
  }
}

// -------------------------------------------------------------------------------------------
// Colour symmetry

std::vector<std::string> handPickedPositions() {
  return {
      StartFen,
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      KingHunt,
      "r4rk1/pp3pbp/3p1np1/q1pP2N1/2P1PQ2/2N5/PP4PP/R4RK1 b - - 0 1",
      "6k1/5p1p/6pQ/6N1/8/8/5PPP/5RK1 w - - 0 1",
      "8/p1N1N2p/1Q3R2/2B1k3/3RB3/8/8/4K3 b - - 0 1",
      "2kr3r/ppp2ppp/2n1b3/2b1P3/8/2N2N2/PPP2PPP/R1B1K2R b KQ - 3 11",
      "rnbq1rk1/pp2ppbp/6p1/2pP4/2P5/2N2N2/PP2BPPP/R1BQK2R w KQ c6 0 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "8/8/1p1k4/1P6/2K5/8/8/8 w - - 0 1",
      "8/5pk1/6p1/7p/P6P/6P1/5PK1/8 b - - 0 1",
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
      "4k3/8/8/3b4/8/8/4PP2/2B1K3 w - - 0 1",
      "7k/8/4P3/8/8/3P4/P7/1b2KB2 w - - 0 1",
      "8/8/8/P7/4K3/8/4N3/7k w - - 0 1",
      "7k/8/8/P6p/8/8/8/K7 w - - 0 1",
      "3r2k1/p4ppp/1p6/8/2P5/1P3N2/P4PPP/4R1K1 w - - 0 25",
      "r1b2rk1/ppq2ppp/2n1pn2/2pp4/3P4/P1PBPN2/2Q2PPP/R1B2RK1 w - - 0 11",
      "2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P2Q1N2/1P3PPP/2R3K1 b - - 0 24",
      "4r1k1/ppp2ppp/8/3P4/8/2P5/P1R2PPP/6K1 w - - 0 30",
      "k7/3r1q2/8/4N3/8/8/8/7K w - - 0 1",
      "4k3/R7/8/8/8/8/8/4K3 w - - 0 1",
  };
}

// The breakdown of the mirrored position must be the original's with the colours exchanged:
// per-colour terms swap slots, White-minus-Black terms change sign.
void expectMirrored(const EvaluationBreakdown& a, const EvaluationBreakdown& b,
                    const std::string& what) {
  ASSERT_EQ(a.decidedByEndgame, b.decidedByEndgame) << what;
  if (a.decidedByEndgame) {
    EXPECT_EQ(a.value, b.value) << what;
    return;
  }
  for (int term : {PawnStructureTerm, PlacementTerm, ImbalanceTerm, UnstoppablePawnTerm,
                   TotalTerm}) {
    EXPECT_EQ(a.terms[White][term], -b.terms[White][term]) << what << " term " << term;
    EXPECT_EQ(b.terms[Black][term], 0) << what << " term " << term;
  }
  for (int term : {KnightTerm, BishopTerm, RookTerm, QueenTerm, KingSafetyTerm, MobilityTerm,
                   ThreatTerm, PassedPawnTerm, SpaceTerm}) {
    EXPECT_EQ(a.terms[White][term], b.terms[Black][term]) << what << " term " << term;
    EXPECT_EQ(a.terms[Black][term], b.terms[White][term]) << what << " term " << term;
  }
  EXPECT_EQ(a.margin[White], b.margin[Black]) << what;
  EXPECT_EQ(a.margin[Black], b.margin[White]) << what;
  EXPECT_EQ(a.phase, b.phase) << what;
  EXPECT_EQ(a.scaleFactor, b.scaleFactor) << what;
  EXPECT_EQ(a.unroundedValue, -b.unroundedValue) << what;
  EXPECT_EQ(a.sideToMoveMargin, b.sideToMoveMargin) << what;
  // Rounding halves up is the one place where the colours differ: a White-view blend of
  // exactly 4 past a multiple of 8 rounds up on one side and down on the other.
  if ((a.unroundedValue & 7) == 4) {
    EXPECT_EQ(a.value, b.value + 8 * (a.value > b.value ? 1 : -1)) << what;
  } else {
    EXPECT_EQ(a.value, b.value) << what;
  }
}

// Compares a position with its mirror, each evaluated with its own side as the root, and the
// traced evaluation with the plain one.
void checkSymmetry(const Position& pos, EvaluationCaches caches, Color root,
                   const std::string& what) {
  Position mirrored = pos;
  mirrored.mirror();

  caches.rootSide = root;
  const EvaluationBreakdown original = evaluateWithBreakdown(pos, caches);
  Value margin = -1;
  EXPECT_EQ(evaluate(pos, margin, caches), original.value) << what;
  EXPECT_EQ(margin, original.sideToMoveMargin) << what;

  caches.rootSide = ~root;
  const EvaluationBreakdown flipped = evaluateWithBreakdown(mirrored, caches);
  EXPECT_EQ(evaluate(mirrored, margin, caches), flipped.value) << what;
  EXPECT_EQ(margin, flipped.sideToMoveMargin) << what;

  expectMirrored(original, flipped, what);
}

TEST_F(EvaluationTest, MirroredHandPickedPositionsEvaluateAlike) {
  for (const std::string& fen : handPickedPositions())
    for (Color root : {White, Black}) checkSymmetry(at(fen), caches(), root, fen);
  // Chess960 corners.
  checkSymmetry(at("bnrkqrnb/pppppppp/8/8/8/2P5/PP1PPPPP/BNRKQRNB w - - 0 1", true), caches(),
                White, "chess960");
}

// The caches only remember what they computed: empty ones give every value and margin that
// warm ones do.
TEST_F(EvaluationTest, FreshCachesEvaluateLikeWarmOnes) {
  for (const std::string& fen : handPickedPositions()) {
    MaterialTable material;
    PawnTable pawns;
    const Position pos = at(fen);
    Value marginWarm = -1, marginFresh = -1;
    evaluate(pos, marginWarm, caches());
    EXPECT_EQ(evaluate(pos, marginFresh, {material, pawns, builtInWeights()}), evaluate(pos, marginWarm, caches()))
        << fen;
    EXPECT_EQ(marginFresh, marginWarm) << fen;
  }
}

TEST_F(EvaluationTest, MirroredRandomPlayoutsEvaluateAlike) {
  std::mt19937 random(20240611);
  const char* starts[] = {StartFen,
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
                          "r1bq1rk1/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 8"};
  int evaluated = 0;
  for (int game = 0; game < 40; ++game) {
    Position pos = at(starts[game % 4]);
    std::vector<UndoInfo> records(160);
    for (int ply = 0; ply < 160; ++ply) {
      MoveList moves(pos);
      if (moves.empty()) break;
      const Move m = moves.begin()[random() % moves.size()].move;
      pos.makeMove(m, records[ply]);
      checkSymmetry(pos, caches(), Color(ply & 1), pos.toFen());
      ++evaluated;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(evaluated, 1000);
}

}  // namespace
