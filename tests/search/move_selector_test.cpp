#include "search/move_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "board/random.h"
#include "search/history.h"
#include "search/search_state.h"
#include "support/positions.h"

namespace {

class MoveSelectorTest : public quenmoor_test::EngineTablesTest {
 protected:
  void SetUp() override {
    history.clear();
    entry = SearchStackEntry{};
  }

  void setUp(const std::string& fen) {
    ASSERT_TRUE(position.setFromFen(fen)) << fen;
  }

  Position position;
  HistoryTable history;
  SearchStackEntry entry{};
};

// Every move the selector hands out, in order; afterwards it must keep answering NoMove.
std::vector<Move> drain(MoveSelector& selector) {
  std::vector<Move> moves;
  for (Move m = selector.nextMove(); m != NoMove; m = selector.nextMove()) {
    moves.push_back(m);
    if (moves.size() > 2 * size_t(MaxMoves)) break;  // a runaway selector fails below
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(selector.nextMove(), NoMove);
  return moves;
}

template <GenerationKind Kind>
std::vector<Move> generated(const Position& position) {
  ScoredMove moves[MaxMoves];
  std::vector<Move> result;
  for (ScoredMove* m = moves; m != generateMoves<Kind>(position, moves); ++m)
    result.push_back(m->move);
  return result;
}

std::vector<Move> sorted(std::vector<Move> moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}

size_t indexOf(const std::vector<Move>& moves, Move m) {
  return size_t(std::find(moves.begin(), moves.end(), m) - moves.begin());
}

// White captures, by victim then attacker: exd5 (rook), Nxd5 (rook), Bxf6 (knight defended by
// a pawn: loses 19), Qxa7 (undefended knight); Nxb5 and Qxb5 take a pawn defended by a pawn
// and lose 619 and 2323.
const std::string CaptureFen = "6k1/n5p1/2p2n2/1p1r2B1/Q3P3/2N5/8/6K1 w - - 0 1";
constexpr Move ExD5 = makeMove(SqE4, SqD5);
constexpr Move NxD5 = makeMove(SqC3, SqD5);
constexpr Move BxF6 = makeMove(SqG5, SqF6);
constexpr Move QxA7 = makeMove(SqA4, SqA7);
constexpr Move NxB5 = makeMove(SqC3, SqB5);
constexpr Move QxB5 = makeMove(SqA4, SqB5);

TEST_F(MoveSelectorTest, MainSearchOrdersCapturesAroundTheQuietMoves) {
  setUp(CaptureFen);
  struct Case {
    const char* name;
    Value staticEval, beta;
    Depth depth;
    std::vector<Move> goodCaptures, badCaptures;
  };
  const Case cases[] = {
      {"threshold 0", 0, 0, 4, {ExD5, NxD5, QxA7}, {BxF6, NxB5, QxB5}},
      // Far below beta near the horizon a capture losing less than a pawn is good.
      {"far below beta, two plies", -500, 0, 4, {ExD5, NxD5, BxF6, QxA7}, {NxB5, QxB5}},
      {"far below beta, three plies", -500, 0, 6, {ExD5, NxD5, QxA7}, {BxF6, NxB5, QxB5}},
      // Above beta a capture may lose up to the surplus.
      {"700 above beta", 700, 0, 10, {ExD5, NxD5, BxF6, QxA7, NxB5}, {QxB5}},
  };
  for (const Case& c : cases) {
    entry.staticEval = c.staticEval;
    MoveSelector selector(position, NoMove, c.depth, history, entry.killerMoves, entry.staticEval, c.beta);
    const std::vector<Move> moves = drain(selector);
    const std::vector<Move> all = generated<GenNonEvasions>(position);
    ASSERT_EQ(sorted(moves), sorted(all)) << c.name;

    const size_t good = c.goodCaptures.size(), bad = c.badCaptures.size();
    EXPECT_EQ(std::vector<Move>(moves.begin(), moves.begin() + good), c.goodCaptures) << c.name;
    EXPECT_EQ(std::vector<Move>(moves.end() - bad, moves.end()), c.badCaptures) << c.name;
  }
}

TEST_F(MoveSelectorTest, TableMoveComesFirstAndNeverAgain) {
  setUp(CaptureFen);
  const Move quiet = makeMove(SqG1, SqH1);
  const struct {
    Move ttMove;
    std::vector<Move> head, tail;
  } cases[] = {
      {NxD5, {NxD5, ExD5, QxA7}, {BxF6, NxB5, QxB5}},
      {QxB5, {QxB5, ExD5, NxD5, QxA7}, {BxF6, NxB5}},
      {quiet, {quiet, ExD5, NxD5, QxA7}, {BxF6, NxB5, QxB5}},
  };
  for (const auto& c : cases) {
    MoveSelector selector(position, c.ttMove, 8, history, entry.killerMoves, entry.staticEval, 0);
    const std::vector<Move> moves = drain(selector);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), c.ttMove), 1);
    EXPECT_EQ(std::vector<Move>(moves.begin(), moves.begin() + c.head.size()), c.head);
    EXPECT_EQ(std::vector<Move>(moves.end() - c.tail.size(), moves.end()), c.tail);
    EXPECT_EQ(sorted(moves), sorted(generated<GenNonEvasions>(position)));
  }
}

TEST_F(MoveSelectorTest, UnplayableTableMoveIsDropped) {
  setUp(CaptureFen);
  const Move bogus[] = {makeMove(SqH2, SqH4), makeMove(SqA4, SqH4) /* through e4 */,
                        makeMove(SqE4, SqE6), makePromotionMove(SqE4, SqE5, Queen)};
  entry.staticEval = 0;
  MoveSelector reference(position, NoMove, 8, history, entry.killerMoves, entry.staticEval, 0);
  const std::vector<Move> expected = drain(reference);
  for (Move ttMove : bogus) {
    MoveSelector selector(position, ttMove, 8, history, entry.killerMoves, entry.staticEval, 0);
    EXPECT_EQ(drain(selector), expected) << ttMove;
  }
}

TEST_F(MoveSelectorTest, KillersFollowGoodCapturesUnlessNoLongerQuietOrPlayable) {
  setUp(CaptureFen);
  const Move knightBack = makeMove(SqC3, SqB1);
  const Move kingStep = makeMove(SqG1, SqF2);
  const struct {
    const char* name;
    Move killers[2];
    Move ttMove;
    std::vector<Move> afterGoodCaptures;
  } cases[] = {
      {"both quiet", {knightBack, kingStep}, NoMove, {knightBack, kingStep}},
      {"first turned into a capture", {NxD5, kingStep}, NoMove, {kingStep}},
      {"second not playable here", {knightBack, makeMove(SqH7, SqH5)}, NoMove, {knightBack}},
      {"empty slots", {NoMove, NoMove}, NoMove, {}},
      {"first is the table move", {kingStep, knightBack}, kingStep, {knightBack}},
  };
  for (const auto& c : cases) {
    entry.killerMoves[0] = c.killers[0];
    entry.killerMoves[1] = c.killers[1];
    MoveSelector selector(position, c.ttMove, 8, history, entry.killerMoves, entry.staticEval, 0);
    std::vector<Move> moves = drain(selector);
    if (c.ttMove != NoMove) moves.erase(moves.begin());
    const std::vector<Move> afterCaptures(moves.begin() + 3,
                                          moves.begin() + 3 + c.afterGoodCaptures.size());
    EXPECT_EQ(afterCaptures, c.afterGoodCaptures) << c.name;
    // Killers are not handed out a second time among the quiet moves.
    for (Move killer : c.killers) {
      if (killer != NoMove) {
        EXPECT_LE(std::count(moves.begin(), moves.end(), killer), 1) << c.name;
      }
    }
  }
}

TEST_F(MoveSelectorTest, QuietMoveOrderDependsOnDepth) {
  // Quiet moves in generation order: h3h4, Kb1, Ka2, Kb2.
  setUp("7k/8/8/8/8/7P/8/K7 w - - 0 1");
  const Move h4 = makeMove(SqH3, SqH4), kb1 = makeMove(SqA1, SqB1),
             ka2 = makeMove(SqA1, SqA2), kb2 = makeMove(SqA1, SqB2);
  history.addBonus(WhitePawn, SqH4, -5);
  history.addBonus(WhiteKing, SqB1, 7);
  history.addBonus(WhiteKing, SqA2, -1);
  history.addBonus(WhiteKing, SqB2, -3);
  const struct {
    Depth depth;
    std::vector<Move> expected;
  } cases[] = {
      // The partition swaps Kb1 to the front and h4 into its place; below three plies the
      // rest keeps that order.
      {2, {kb1, h4, ka2, kb2}},
      {5, {kb1, h4, ka2, kb2}},
      // From three plies on the rest is sorted by history too.
      {6, {kb1, ka2, kb2, h4}},
      {20, {kb1, ka2, kb2, h4}},
  };
  for (const auto& c : cases) {
    MoveSelector selector(position, NoMove, c.depth, history, entry.killerMoves, entry.staticEval, 0);
    EXPECT_EQ(drain(selector), c.expected) << c.depth;
  }
}

TEST_F(MoveSelectorTest, GoodQuietsComeOutByDescendingHistory) {
  setUp("7k/8/8/8/8/7P/8/K7 w - - 0 1");
  history.addBonus(WhitePawn, SqH4, 3);
  history.addBonus(WhiteKing, SqB1, 9);
  history.addBonus(WhiteKing, SqA2, 1);
  history.addBonus(WhiteKing, SqB2, 5);
  MoveSelector selector(position, NoMove, 2, history, entry.killerMoves, entry.staticEval, 0);
  EXPECT_EQ(drain(selector), (std::vector<Move>{makeMove(SqA1, SqB1), makeMove(SqA1, SqB2),
                                                makeMove(SqH3, SqH4), makeMove(SqA1, SqA2)}));
}

TEST_F(MoveSelectorTest, EvasionsRankCapturesThenQuietsByHistoryThenLosingMoves) {
  // The rook on e8 checks. Rxe8 captures it; the king steps to d1, f1, d2, f2; Ne2 blocks
  // with the king's support (exchange 0) while Ne4 just loses the knight.
  setUp("k3r2R/8/8/8/8/2N5/8/4K3 w - - 0 1");
  history.addBonus(WhiteKing, SqD1, 40);
  history.addBonus(WhiteKing, SqF1, 30);
  history.addBonus(WhiteKing, SqD2, 50);
  history.addBonus(WhiteKing, SqF2, 20);
  history.addBonus(WhiteKnight, SqE2, 10);
  // A king capture of the checker would rank the same way, at v - 6 + 2000.
  const std::vector<Move> expected = {
      makeMove(SqH8, SqE8), makeMove(SqE1, SqD2), makeMove(SqE1, SqD1), makeMove(SqE1, SqF1),
      makeMove(SqE1, SqF2), makeMove(SqC3, SqE2), makeMove(SqC3, SqE4)};
  MoveSelector main(position, NoMove, 8, history, entry.killerMoves, entry.staticEval, 0);
  EXPECT_EQ(drain(main), expected);
  MoveSelector quiescence(position, NoMove, -10, history, SqA1);
  EXPECT_EQ(drain(quiescence), expected);

  // The table move goes first and is skipped later.
  MoveSelector withTt(position, makeMove(SqC3, SqE4), 8, history, entry.killerMoves, entry.staticEval, 0);
  std::vector<Move> rotated = {makeMove(SqC3, SqE4)};
  rotated.insert(rotated.end(), expected.begin(), expected.end() - 1);
  EXPECT_EQ(drain(withTt), rotated);
}

TEST_F(MoveSelectorTest, KingCaptureOfAnUndefendedCheckerOutranksKingSteps) {
  // The pawn on d2 checks and is undefended: Kxd2 scores 198 - 6 + 2000 = 2192, above Kf1
  // even at the highest history score.
  setUp("7k/8/8/8/8/8/3p4/4K3 w - - 0 1");
  history.addBonus(WhiteKing, SqF1, 1999);
  history.addBonus(WhiteKing, SqE2, 5);
  MoveSelector selector(position, NoMove, 8, history, entry.killerMoves, entry.staticEval, 0);
  const std::vector<Move> moves = drain(selector);
  ASSERT_EQ(sorted(moves), sorted(generated<GenEvasions>(position)));
  ASSERT_EQ(moves.size(), 5u);
  EXPECT_EQ(moves[0], makeMove(SqE1, SqD2));
  EXPECT_EQ(moves[1], makeMove(SqE1, SqF1));
  EXPECT_EQ(moves[2], makeMove(SqE1, SqE2));
}

TEST_F(MoveSelectorTest, SingleEvasionIsHandedOutOnce) {
  // Back-rank check by the rook on a1; only Rd1 interposes.
  setUp("3R4/8/8/5k2/8/8/6PP/r6K w - - 0 1");
  const Move block = makeMove(SqD8, SqD1);
  for (Move ttMove : {NoMove, block}) {
    MoveSelector selector(position, ttMove, 4, history, entry.killerMoves, entry.staticEval, 0);
    EXPECT_EQ(drain(selector), std::vector<Move>{block});
  }
}

// Captures Qxg4 (knight), Nxd5 and Qxd5 (pawn); quiet checks Qe1, Qe2 and Qa4 against the
// king on e8.
const std::string QuiescenceFen = "4k3/8/8/3p4/6n1/2N5/8/3Q2K1 w - - 0 1";
constexpr Move QxG4 = makeMove(SqD1, SqG4);
constexpr Move NxD5Q = makeMove(SqC3, SqD5);
constexpr Move QxD5 = makeMove(SqD1, SqD5);
constexpr Move QE1 = makeMove(SqD1, SqE1);
constexpr Move QE2 = makeMove(SqD1, SqE2);
constexpr Move QA4 = makeMove(SqD1, SqA4);

TEST_F(MoveSelectorTest, QuiescenceStagesFollowTheDepth) {
  setUp(QuiescenceFen);
  const Move quiet = makeMove(SqG1, SqH1);
  const struct {
    Depth depth;
    Move ttMove;
    Square recapture;
    std::vector<Move> expected;
  } cases[] = {
      {0, NoMove, SqD5, {QxG4, NxD5Q, QxD5, QE1, QE2, QA4}},
      {-2, NoMove, SqD5, {QxG4, NxD5Q, QxD5, QE1, QE2, QA4}},
      // Any playable table move goes first while checks are still tried.
      {0, quiet, SqD5, {quiet, QxG4, NxD5Q, QxD5, QE1, QE2, QA4}},
      {-2, QE2, SqD5, {QE2, QxG4, NxD5Q, QxD5, QE1, QA4}},
      {-4, NoMove, SqD5, {QxG4, NxD5Q, QxD5}},
      {-8, NoMove, SqD5, {QxG4, NxD5Q, QxD5}},
      // Deeper a quiet table move is dropped, a capture is kept.
      {-4, QE2, SqD5, {QxG4, NxD5Q, QxD5}},
      {-6, QxD5, SqD5, {QxD5, QxG4, NxD5Q}},
      // From -10 on only captures onto the given square, and never the table move.
      {-10, NoMove, SqD5, {NxD5Q, QxD5}},
      {-10, QxG4, SqD5, {NxD5Q, QxD5}},
      {-12, NoMove, SqG4, {QxG4}},
      {-10, NoMove, SqE5, {}},
  };
  for (const auto& c : cases) {
    MoveSelector selector(position, c.ttMove, c.depth, history, c.recapture);
    EXPECT_EQ(drain(selector), c.expected) << c.depth << " " << c.ttMove;
  }
}

TEST_F(MoveSelectorTest, ProbCutHandsOutOnlyCapturesBeatingTheThreshold) {
  setUp(CaptureFen);
  const std::vector<Move> captures = generated<GenCaptures>(position);
  for (PieceType captured : {NoPieceType, Pawn, Knight, Rook, Queen}) {
    const Value threshold = MidgamePieceValue[captured];
    std::vector<Move> expected;
    for (Move m : captures)
      if (position.exchangeValue(m) > threshold) expected.push_back(m);

    MoveSelector selector(position, NoMove, history, captured);
    const std::vector<Move> moves = drain(selector);
    EXPECT_EQ(sorted(moves), sorted(expected)) << captured;
    for (Move m : moves) EXPECT_GT(position.exchangeValue(m), threshold);

    // A table move qualifies only as a capture that beats the threshold.
    for (Move ttMove : {ExD5, NxB5, makeMove(SqG1, SqH1)}) {
      MoveSelector withTt(position, ttMove, history, captured);
      const std::vector<Move> got = drain(withTt);
      EXPECT_EQ(sorted(got), sorted(expected)) << captured << " " << ttMove;
      if (position.exchangeValue(ttMove) > threshold && position.isCapture(ttMove)) {
        EXPECT_EQ(got.front(), ttMove);
      }
    }
  }
  // Pawn takes rook defended by a pawn nets 1072; knight takes it, 453.
  EXPECT_EQ(position.exchangeValue(ExD5), 1072);
  MoveSelector afterKnightCapture(position, NoMove, history, Knight);
  EXPECT_EQ(drain(afterKnightCapture), std::vector<Move>{ExD5});
}

TEST_F(MoveSelectorTest, EveryCallAfterTheEndReturnsNoMove) {
  setUp("7k/8/8/8/8/8/8/K7 w - - 0 1");
  MoveSelector selector(position, NoMove, 8, history, entry.killerMoves, entry.staticEval, 0);
  EXPECT_EQ(drain(selector).size(), 3u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(selector.nextMove(), NoMove);
}

// Random games: in every position each sequence hands out exactly the pseudo-legal moves of
// its kind, each once, with random table moves and killers thrown in.
TEST_F(MoveSelectorTest, SequencesHandOutEachMoveOfTheirKindExactlyOnce) {
  const std::string starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
  };
  RandomGenerator random;
  int positionsChecked = 0;
  for (const std::string& fen : starts) {
    for (int game = 0; game < 6; ++game) {
      setUp(fen);
      std::vector<UndoInfo> records(80);
      for (int ply = 0; ply < 80; ++ply) {
        const std::vector<Move> nonEvasions =
            position.inCheck() ? generated<GenEvasions>(position)
                               : generated<GenNonEvasions>(position);
        auto pick = [&]() -> Move {
          switch (random.next() % 4) {
            case 0: return NoMove;
            case 1: return Move(random.next() & 0xFFFF);  // usually unplayable
            default: return nonEvasions.empty() ? NoMove
                                                : nonEvasions[random.next() % nonEvasions.size()];
          }
        };
        const Move ttMove = pick();
        // Killers are quiet when they are recorded, so never promotions or en passant, and
        // the update never leaves the same move in both slots.
        auto pickKiller = [&](Move other) {
          Move m;
          do m = pick();
          while ((m != NoMove && m == other) || isPromotion(m) || isEnPassant(m));
          return m;
        };
        entry.killerMoves[0] = pickKiller(NoMove);
        entry.killerMoves[1] = pickKiller(entry.killerMoves[0]);
        entry.staticEval = Value(random.next() % 1001) - 500;
        for (int i = 0; i < 64; ++i)
          history.addBonus(Piece(random.next() % 16), Square(random.next() % 64),
                           int(random.next() % 201) - 100);
        const bool ttPlayable = ttMove != NoMove && position.isPseudoLegal(ttMove);

        // Main search (or evasions in check).
        {
          MoveSelector selector(position, ttMove, Depth(random.next() % 20), history, entry.killerMoves, entry.staticEval,
                                Value(random.next() % 401) - 200);
          const std::vector<Move> moves = drain(selector);
          EXPECT_EQ(sorted(moves), sorted(nonEvasions)) << position.toFen();
          if (ttPlayable) {
            EXPECT_EQ(moves.front(), ttMove) << position.toFen();
          }
        }

        // Quiescence at each depth band.
        for (Depth depth : {0, -4, -10}) {
          MoveSelector selector(position, ttMove, depth, history, destinationOf(ttMove));
          const std::vector<Move> moves = drain(selector);
          std::vector<Move> expected;
          if (position.inCheck()) {
            expected = nonEvasions;
          } else if (depth == 0) {
            expected = generated<GenCaptures>(position);
            for (Move m : generated<GenQuietChecks>(position)) expected.push_back(m);
            if (ttPlayable && indexOf(expected, ttMove) == expected.size())
              expected.push_back(ttMove);
          } else if (depth == -4) {
            expected = generated<GenCaptures>(position);
            if (ttPlayable && position.isCaptureOrPromotion(ttMove) &&
                indexOf(expected, ttMove) == expected.size())
              expected.push_back(ttMove);
          } else {
            for (Move m : generated<GenCaptures>(position))
              if (destinationOf(m) == destinationOf(ttMove)) expected.push_back(m);
          }
          EXPECT_EQ(sorted(moves), sorted(expected)) << position.toFen() << " depth " << depth;
        }

        // ProbCut, outside check.
        if (!position.inCheck()) {
          const PieceType captured = PieceType(random.next() % 6);
          const Value threshold = MidgamePieceValue[captured];
          std::vector<Move> expected;
          for (Move m : generated<GenCaptures>(position))
            if (position.exchangeValue(m) > threshold) expected.push_back(m);
          if (ttPlayable && position.isCapture(ttMove) &&
              position.exchangeValue(ttMove) > threshold &&
              indexOf(expected, ttMove) == expected.size())
            expected.push_back(ttMove);
          MoveSelector selector(position, ttMove, history, captured);
          EXPECT_EQ(sorted(drain(selector)), sorted(expected)) << position.toFen();
        }
        ++positionsChecked;

        // On to a random legal successor.
        const MoveList legal(position);
        if (legal.empty() || position.fiftyMoveCounter() >= 100) break;
        const Move next = legal.begin()[random.next() % legal.size()].move;
        position.makeMove(next, records[ply]);
      }
    }
  }
  EXPECT_GT(positionsChecked, 500);
}

}  // namespace
