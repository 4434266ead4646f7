/*
 * Checks how a root move's line is written to the transposition table and read back, and how
 * evaluation gains, quiet-move history and killer moves are recorded. One worker and one search
 * state serve the whole suite, while the table is emptied before each test. The line tests reach
 * their table keys by playing moves on the fixture's position and undoing them, so a position has
 * to be set up before a key is taken or an entry stored. The recording tests fill stack entries by
 * hand and call the recording functions directly on local tables; no search runs.
 */
#include "search/search_context.h"
#include "search/search_request.h"
#include "search/search_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "search/history.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/search_worker.h"
#include "support/engine_tables.h"

namespace {


// The worker and the state are static because the suite shares them; the position is an ordinary
// member, so each test gets a new one and has to call setUp before using it.
class SearchStateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static local makes the table set-up run once per process, even if the suite is set up
    // again. It comes first so that the tables are ready before the worker is built.
    static const bool ready = (initEngineTables(), true);
    (void)ready;
    worker = std::make_unique<SearchWorker>();
    worker->searchFor(state);
  }
  // Destroys the worker while the state it was attached to still exists.
  static void TearDownTestSuite() { worker.reset(); }

  // The search state the suite's worker searches with.
  inline static SearchContext state;

  void SetUp() override {
    // Tests that expect a null probe depend on this clearing: an entry left by an earlier test on
    // the same position would be found under the same key.
    state.resources().table().resize(4);
    state.resources().table().clear();
    state.beginSearch(SearchRequest());
  }

  // Called by the tests themselves, unlike the capitalised SetUp, which the framework runs before
  // each one. A failed ASSERT here returns from this helper only, not from the calling test.
  void setUp(const std::string& fen) {
    ASSERT_TRUE(position.setFromFen(fen, false)) << fen;
  }

  // The key of the position after playing the moves from the current one (left unchanged).
  Key keyAfter(const std::vector<Move>& moves) {
    // unmakeMove is given no record, so each record must stay alive and in place until its move is
    // undone. Sizing the vector up front means it never reallocates in between.
    std::vector<UndoInfo> records(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) position.makeMove(moves[i], records[i]);
    const Key key = position.positionKey();
    // Moves are undone last first. The index runs from size down to 1 and is used as i - 1 because
    // size_t is unsigned: a test for i >= 0 would never fail.
    for (size_t i = moves.size(); i > 0; --i) position.unmakeMove(moves[i - 1]);
    return key;
  }

  // Leaves only a move for the position reached by the moves.
  void tableMove(const std::vector<Move>& path, Move move) {
    // With no value, bound, depth or evaluation in the entry, the move is all a reader can take
    // from it.
    state.resources().table().store(keyAfter(path), NoValue, NoBound, NoDepth, move, NoValue,
                                    NoValue);
  }

  // Copies up to the first NoMove, so leftovers behind the terminator do not count in comparisons.
  // The capacity test ends the loop for a line that fills the array.
  std::vector<Move> lineOf(const RootMove& rootMove) {
    std::vector<Move> line;
    for (int i = 0; i < RootMove::LineCapacity && rootMove.line[i] != NoMove; ++i)
      line.push_back(rootMove.line[i]);
    return line;
  }

  static inline std::unique_ptr<SearchWorker> worker;
  Position position;
};

constexpr Move E4 = makeMove(SqE2, SqE4);
constexpr Move E5 = makeMove(SqE7, SqE5);
constexpr Move NF3 = makeMove(SqG1, SqF3);

TEST_F(SearchStateTest, RootMoveStartsUnsearchedAndSortsByScoreStably) {
  RootMove a(E4), b(NF3), c(makeMove(SqD2, SqD4));
  EXPECT_EQ(a.score, -InfiniteValue);
  EXPECT_EQ(a.prevScore, -InfiniteValue);
  EXPECT_EQ(a.line[0], E4);
  EXPECT_EQ(a.line[1], NoMove);
  EXPECT_TRUE(a == E4);
  EXPECT_FALSE(a == NF3);

  a.score = 10;
  b.score = 30;
  c.score = 10;
  std::vector<RootMove> moves = {a, b, c};
  // RootMove's ordering puts the higher score first, so an ascending sort turns 10, 30, 10 into
  // 30, 10, 10.
  std::stable_sort(moves.begin(), moves.end());
  EXPECT_TRUE(moves[0] == NF3);
  EXPECT_TRUE(moves[1] == E4);  // equal scores keep their order
  EXPECT_TRUE(moves[2] == makeMove(SqD2, SqD4));
}

TEST_F(SearchStateTest, LineWrittenToTheTableReadsBackTheSame) {
  setUp(StartFen);
  // Writing and reading both walk the line on this position; the text and the key taken here show
  // that each walk was fully undone.
  const std::string fen = position.toFen();
  const Key key = position.positionKey();

  RootMove written(E4);
  written.line[1] = E5;
  written.line[2] = NF3;
  written.writeLineToTable(*worker, position);
  EXPECT_EQ(position.toFen(), fen);
  EXPECT_EQ(position.positionKey(), key);

  // Each position of the line holds its move, no value, and its own static evaluation.
  const std::vector<std::vector<Move>> paths = {{}, {E4}, {E4, E5}};
  // Entry i is the move to play from the position reached by paths[i]: after e4 e5 the table must
  // name Nf3.
  const Move expectedMoves[] = {E4, E5, NF3};
  for (size_t i = 0; i < paths.size(); ++i) {
    const TableEntry* entry = state.resources().table().probe(keyAfter(paths[i]));
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->move(), expectedMoves[i]);
    EXPECT_EQ(entry->bound(), NoBound);
    EXPECT_EQ(entry->depth(), NoDepth);
    EXPECT_EQ(entry->value(), NoValue);

    // The position is played forward to evaluate it and must be back at the start before the next
    // round, because keyAfter plays its path from wherever the position stands.
    std::vector<UndoInfo> records(paths[i].size());
    for (size_t j = 0; j < paths[i].size(); ++j) position.makeMove(paths[i][j], records[j]);
    Value margin = 0;
    const Value eval = evaluate(position, margin, worker->evaluationCaches());
    for (size_t j = paths[i].size(); j > 0; --j) position.unmakeMove(paths[i][j - 1]);
    EXPECT_EQ(entry->staticEval(), eval) << i;
    EXPECT_EQ(entry->staticMargin(), margin) << i;
  }
  // The position after the last move gets nothing.
  EXPECT_EQ(state.resources().table().probe(keyAfter({E4, E5, NF3})), nullptr);

  RootMove read(E4);
  read.line[1] = makeMove(SqD2, SqD4);  // stale continuation, replaced
  // The line ends after Nf3 because the position behind it has no entry, as the probe above
  // showed.
  read.readLineFromTable(*worker, position);
  EXPECT_EQ(lineOf(read), (std::vector<Move>{E4, E5, NF3}));
  EXPECT_EQ(position.toFen(), fen);
  EXPECT_EQ(position.positionKey(), key);
}

TEST_F(SearchStateTest, WritingKeepsEntriesThatAlreadyNameTheLineMove) {
  setUp(StartFen);
  // The root entry already names e4, the line's move, so its depth 10 and value 33 must survive.
  // The entry after e4 names d5 where the line has e5, so it is overwritten despite its depth of
  // 8.
  state.resources().table().store(position.positionKey(), 33, ExactBound, 10, E4, 5, 6);
  const Key afterE4 = keyAfter({E4});
  state.resources().table().store(afterE4, -40, ExactBound, 8, makeMove(SqD7, SqD5), 7, 8);

  RootMove rootMove(E4);
  rootMove.line[1] = E5;
  rootMove.writeLineToTable(*worker, position);

  const TableEntry* kept = state.resources().table().probe(position.positionKey());
  EXPECT_EQ(kept->bound(), ExactBound);
  EXPECT_EQ(kept->depth(), 10);
  EXPECT_EQ(kept->value(), 33);
  EXPECT_EQ(kept->staticEval(), 5);

  const TableEntry* replaced = state.resources().table().probe(afterE4);
  EXPECT_EQ(replaced->move(), E5);
  EXPECT_EQ(replaced->bound(), NoBound);
  EXPECT_EQ(replaced->depth(), NoDepth);
}

TEST_F(SearchStateTest, PositionsInCheckAreWrittenWithoutEvaluation) {
  setUp("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  // Ra8 checks along the empty eighth rank and Ke7 steps out of it, so the position after the
  // first move is the one in check.
  const Move check = makeMove(SqA1, SqA8), escape = makeMove(SqE8, SqE7);
  RootMove rootMove(check);
  rootMove.line[1] = escape;
  rootMove.line[2] = makeMove(SqA8, SqA7);
  rootMove.writeLineToTable(*worker, position);

  const TableEntry* inCheck = state.resources().table().probe(keyAfter({check}));
  ASSERT_NE(inCheck, nullptr);
  EXPECT_EQ(inCheck->move(), escape);
  EXPECT_EQ(inCheck->staticEval(), NoValue);
  EXPECT_EQ(inCheck->staticMargin(), NoValue);
  // The root position is not in check, so it does get an evaluation; this shows that the missing
  // one above comes from the check.
  EXPECT_NE(state.resources().table().probe(position.positionKey())->staticEval(), NoValue);
}

TEST_F(SearchStateTest, EvaluationsWrittenWithALineStayOutOfTheMateRange) {
  // Eight queens against a bare king evaluate beyond any mate score; stored raw, the value
  // would wrap in the entry's 16-bit field and read as a huge advantage for the bare king.
  setUp("k7/8/8/8/8/8/2QQQQ2/2QQQQ1K b - - 0 1");
  Value margin = 0;
  // A precondition: unless the raw evaluation lies below the limit, the final check would not show
  // any clamping. It is negative because the bare king is to move.
  ASSERT_LT(evaluate(position, margin, worker->evaluationCaches()), -MaxStaticEval);

  RootMove rootMove(makeMove(SqA8, SqB8));
  rootMove.writeLineToTable(*worker, position);
  const TableEntry* entry = state.resources().table().probe(position.positionKey());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->staticEval(), -MaxStaticEval);
}

TEST_F(SearchStateTest, ReadingStopsAtTheFirstMoveThatCannotBePlayed) {
  struct Case {
    const char* name;
    const char* fen;
    Move root;
    std::vector<std::pair<std::vector<Move>, Move>> entries;  // path from the root position
    std::vector<Move> expected;
  };
  // Two knight moves out and two back, which together restore the start position.
  const Move ng1f3 = NF3, ng8f6 = makeMove(SqG8, SqF6), nf3g1 = makeMove(SqF3, SqG1),
             nf6g8 = makeMove(SqF6, SqG8);
  const Move kxd2 = makeMove(SqE1, SqD2), kd5e5 = makeMove(SqD5, SqE5),
             kd2e2 = makeMove(SqD2, SqE2);
  // The bishop on e7 stands between the rook on e1 and its own king on e8, so moving it to d6
  // would expose the king.
  const Move kb1 = makeMove(SqA1, SqB1), pinnedBishop = makeMove(SqE7, SqD6);
  const Case cases[] = {
      {"no entry", StartFen, E4, {}, {E4}},
      {"a word with no piece behind it", StartFen, E4, {{{E4}, makeMove(SqA3, SqA4)}}, {E4}},
      {"a move of a pinned piece",
       "4k3/4b3/8/8/8/8/8/K3R3 w - - 0 1", kb1, {{{kb1}, pinnedBishop}}, {kb1}},
      // Back at the start position after four plies: a repetition ends the line, though the
      // table would go round forever.
      {"repetition",
       StartFen,
       ng1f3,
       {{{}, ng1f3}, {{ng1f3}, ng8f6}, {{ng1f3, ng8f6}, nf3g1}, {{ng1f3, ng8f6, nf3g1}, nf6g8}},
       {ng1f3, ng8f6, nf3g1, nf6g8}},
      // Kxd2 leaves bare kings: the draw right after the root move does not end the line,
      // the one after the next move does.
      {"draw straight after the root move",
       "8/8/8/3k4/8/8/3n4/4K3 w - - 0 1",
       kxd2,
       {{{kxd2}, kd5e5}, {{kxd2, kd5e5}, kd2e2}},
       {kxd2, kd5e5}},
  };
  for (const Case& c : cases) {
    // SetUp clears the table once per test, not once per case, and several cases start from the
    // same position. The new position must be in place before tableMove, which derives its keys
    // from it.
    state.resources().table().clear();
    setUp(c.fen);
    for (const auto& [path, move] : c.entries) tableMove(path, move);
    const std::string fen = position.toFen();
    RootMove rootMove(c.root);
    rootMove.readLineFromTable(*worker, position);
    EXPECT_EQ(lineOf(rootMove), c.expected) << c.name;
    EXPECT_EQ(position.toFen(), fen) << c.name;
  }
}

// Slot 0 of the stack is the parent that made the move, slot 1 the child reached by it. In the
// capture, castling and promotion cases, evaluations of 0 and -100 would amount to a gain of 100,
// so a wrongly recorded one would show.
TEST_F(SearchStateTest, EvalGainIsRecordedOnlyAfterAQuietNormalMove) {
  struct Case {
    const char* name;
    const char* fen;
    Move move;
    Value parentEval, childEval;
    Piece piece;
    Value expectedGain;
  };
  const Case cases[] = {
      // Both evaluations are from their own side to move: White's gain is -20 - (-50).
      {"quiet move", StartFen, E4, 20, -50, WhitePawn, 30},
      {"capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", makeMove(SqE4, SqD5), 0, -100,
       WhitePawn, 0},
      {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", makeCastlingMove(SqE1, SqH1), 0, -100,
       WhiteKing, 0},
      {"promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", makePromotionMove(SqA7, SqA8, Queen), 0,
       -100, WhiteQueen, 0},
      {"parent in check", StartFen, E4, NoValue, -50, WhitePawn, 0},
      {"child in check", StartFen, E4, 20, NoValue, WhitePawn, 0},
  };
  for (const Case& c : cases) {
    setUp(c.fen);
    GainTable history;
    history.clear();
    SearchStackEntry stack[2] = {};
    stack[0].moveMade = c.move;
    stack[0].staticEval = c.parentEval;
    stack[1].staticEval = c.childEval;
    UndoInfo record;
    // The move is played before the gain is recorded, so the function sees the board after it; the
    // promotion case accordingly looks up the queen, not the pawn.
    position.makeMove(c.move, record);
    recordEvalGain(history, position, &stack[1]);
    EXPECT_EQ(history.gain(c.piece, destinationOf(c.move)), c.expectedGain) << c.name;
    // Nothing else was touched.
    int touched = 0;
    // Scans the whole table, so a gain filed under another piece or square is caught as well: one
    // non-zero cell when a gain is expected, otherwise none.
    for (Piece p = NoPieceCode; p < NoPiece; ++p)
      for (Square s = SqA1; s <= SqH8; ++s) touched += history.gain(p, s) != 0;
    EXPECT_EQ(touched, c.expectedGain != 0 ? 1 : 0) << c.name;
  }

  // The null move and the root's sentinel parent teach nothing.
  setUp(StartFen);
  GainTable history;
  history.clear();
  SearchStackEntry stack[2] = {};
  // Both evaluations are real values here, unlike in the in-check cases, so the null move alone
  // must keep the gain from being recorded.
  stack[0].moveMade = NullMove;
  stack[0].staticEval = 20;
  stack[1].staticEval = 40;
  recordEvalGain(history, position, &stack[1]);
  for (Square s = SqA1; s <= SqH8; ++s) EXPECT_EQ(history.gain(WhiteKnight, s), 0);
}

TEST_F(SearchStateTest, QuietCutoffRewardsTheMoveAndPenalisesEarlierQuiets) {
  setUp(StartFen);
  HistoryTable history;
  history.clear();
  SearchStackEntry entry{};
  // A killer already in the first slot shows that a new one pushes it to the second instead of
  // erasing it.
  entry.killerMoves[0] = makeMove(SqB1, SqC3);
  const Move a3 = makeMove(SqA2, SqA3), b3 = makeMove(SqB2, SqB3);
  const Move searched[] = {a3, b3, NF3};
  // The bonus is the depth squared: 8 gives 64, added for Nf3 and taken from a3 and b3. Nf3, last
  // in the list, is not penalised.
  recordQuietCutoff(history, position, entry, NF3, 8, searched, 3);

  EXPECT_EQ(history.value(WhiteKnight, SqF3), 64);
  EXPECT_EQ(history.value(WhitePawn, SqA3), -64);
  EXPECT_EQ(history.value(WhitePawn, SqB3), -64);
  EXPECT_EQ(entry.killerMoves[0], NF3);
  EXPECT_EQ(entry.killerMoves[1], makeMove(SqB1, SqC3));

  // A cut-off at 10 plies adds 400. The last listed move is always spared, even when it is
  // not the cut-off move.
  const Move onlyOthers[] = {a3, b3};
  // Depth 20 gives 400: Nf3 rises from 64 to 464 and a3 falls from -64 to -464, while b3, now
  // last, stays at -64.
  recordQuietCutoff(history, position, entry, NF3, 20, onlyOthers, 2);
  EXPECT_EQ(history.value(WhiteKnight, SqF3), 464);
  EXPECT_EQ(history.value(WhitePawn, SqA3), -464);
  EXPECT_EQ(history.value(WhitePawn, SqB3), -64);
  EXPECT_EQ(entry.killerMoves[0], NF3);
  // Nf3 was already the first killer, so nothing shifts; pushing it again would have put Nf3 in
  // both slots and lost Nc3.
  EXPECT_EQ(entry.killerMoves[1], makeMove(SqB1, SqC3));
}

}  // namespace
