#include "search/iterative_deepening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/parallel_search.h"
#include "search/search.h"
#include "search/search_limits.h"
#include "search/search_context.h"
#include "search/search_state.h"
#include "uci/uci_reporter.h"
#include "search/stop_control.h"
#include "search/tt.h"
#include "support/fixed_depth_search.h"
#include "support/engine_tables.h"
#include "uci/options.h"
#include "threads/thread_pool.h"
#include "uci/settings.h"
#include "support/request.h"

namespace {

constexpr Move E4 = makeMove(SqE2, SqE4);
constexpr Move D4 = makeMove(SqD2, SqD4);
constexpr Move NF3 = makeMove(SqG1, SqF3);
constexpr Move C4 = makeMove(SqC2, SqC4);
constexpr Move G3 = makeMove(SqG2, SqG3);
constexpr Move E5 = makeMove(SqE7, SqE5);
constexpr Move NF6 = makeMove(SqG8, SqF6);

// Keeps every protocol line a search reports, one entry per line.
class CollectedLines {
 public:
  UciReporter reporter{[this](const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }};
  std::vector<std::string> lines;
};

RootMove rootMove(std::vector<Move> line, Value score, Value prevScore = -InfiniteValue) {
  RootMove result(line[0]);
  for (size_t i = 0; i < line.size(); ++i) result.line[i] = line[i];
  result.score = score;
  result.prevScore = prevScore;
  return result;
}

// Thread totals a test sets as it likes.
class FixedTotals : public ThreadTotals {
 public:
  int selectiveDepth() const override { return depth; }
  uint64_t nodesSearched() const override { return nodes; }
  int depth = 0;
  uint64_t nodes = 0;
};

// A search state of the test's own, counting the totals the test gives; a fresh one for every
// test.
class IterativeDeepeningTest : public ::testing::Test {
 protected:
  FixedTotals totals;
  SearchContext ownState{SearchWiring{nullptr, &totals}};
  SearchContext* state = &ownState;
};

TEST_F(IterativeDeepeningTest, AspirationWindowsOpenShallowAndNarrowAroundModestScores) {
  struct Case {
    Value previous;
    int depth;
    Value alpha;
    Value beta;
  };
  const Case cases[] = {
      {100, 1, -InfiniteValue, InfiniteValue},  {100, 4, -InfiniteValue, InfiniteValue},
      {100, 5, 84, 116},                        {-14999, 9, -15015, -14983},
      {14999, 9, 14983, 15015},                 {15000, 9, -InfiniteValue, InfiniteValue},
      {-15000, 9, -InfiniteValue, InfiniteValue},
      // A line that was not searched to a score last time gets the full window.
      {-InfiniteValue, 9, -InfiniteValue, InfiniteValue},
  };
  for (const Case& c : cases) {
    const AspirationWindow window = AspirationWindow::around(c.previous, c.depth);
    EXPECT_EQ(window.alpha, c.alpha) << c.previous << " at " << c.depth;
    EXPECT_EQ(window.beta, c.beta) << c.previous << " at " << c.depth;
    EXPECT_EQ(window.delta, 16);
  }
}

TEST_F(IterativeDeepeningTest, AspirationWindowsWidenByHalfAgainOnTheFailingSide) {
  constexpr Value p = 40;
  AspirationWindow high = AspirationWindow::around(p, 7);
  for (Value expectedBeta : {p + 32, p + 56, p + 92, p + 146}) {
    high.failHigh(high.beta);
    EXPECT_EQ(high.beta, expectedBeta);
    EXPECT_EQ(high.alpha, p - 16);
  }

  AspirationWindow low = AspirationWindow::around(p, 7);
  for (Value expectedAlpha : {p - 32, p - 56, p - 92, p - 146}) {
    low.failLow(low.alpha);
    EXPECT_EQ(low.alpha, expectedAlpha);
    EXPECT_EQ(low.beta, p + 16);
  }

  // A result that turns out decisive is searched again in the full window.
  AspirationWindow mate = AspirationWindow::around(p, 7);
  mate.failHigh(mateIn(3));
  EXPECT_EQ(mate.alpha, -InfiniteValue);
  EXPECT_EQ(mate.beta, InfiniteValue);
  mate = AspirationWindow::around(p, 7);
  mate.failLow(-15000);
  EXPECT_EQ(mate.alpha, -InfiniteValue);
  EXPECT_EQ(mate.beta, InfiniteValue);
}

TEST_F(IterativeDeepeningTest, InfoLinesShowSearchedLinesAtThisDepthAndTheRestAtTheLast) {
  // Three lines shown, four searched for a skill level.
  changeRequest(*state, [](SearchRequest& r) {
    r.settings.multiPV = 3;
    r.settings.skillLevel = 10;
  });
  state->root().moves = {rootMove({E4, E5, NF3}, 198, 150), rootMove({D4, NF6}, 60, 99),
               rootMove({NF3}, -InfiniteValue, 20), rootMove({C4}, -InfiniteValue, 10)};
  state->root().lineIndex = 1;
  totals.depth = 11;
  totals.nodes = 123456;

  AspirationWindow window;
  window.alpha = 60;  // line 2 failed low
  window.beta = 92;
  EXPECT_EQ(infoText(infoReport(*state, state->root(), 7, 6, window, 999)),
            "info depth 7 seldepth 11 score cp 100 nodes 123456 nps 123456 time 1000 "
            "multipv 1 pv e2e4 e7e5 g1f3\n"
            "info depth 7 seldepth 11 score cp 30 upperbound nodes 123456 nps 123456 "
            "time 1000 multipv 2 pv d2d4 g8f6\n"
            "info depth 6 seldepth 11 score cp 10 nodes 123456 nps 123456 time 1000 "
            "multipv 3 pv g1f3");

  // Depth 1 has no earlier result to show; the time is never 0; a mate-in-one bound.
  state->root().moves[0].score = mateIn(1);
  state->root().lineIndex = 0;
  window.alpha = -InfiniteValue;
  window.beta = mateIn(1);
  totals.nodes = 7;
  EXPECT_EQ(infoText(infoReport(*state, state->root(), 1, 0, window, 0)),
            "info depth 1 seldepth 11 score mate 1 lowerbound nodes 7 nps 7000 time 1 "
            "multipv 1 pv e2e4 e7e5 g1f3");
}

TEST_F(IterativeDeepeningTest, InfoLinesPrintCastlingInTheRootsNotation) {
  const Move castle = makeCastlingMove(SqE1, SqH1);
  state->root().moves = {rootMove({castle}, 0)};
  for (const bool chess960 : {false, true}) {
    changeRequest(*state, [&](SearchRequest& r) { r.chess960 = chess960; });
    const std::string text =
        infoText(infoReport(*state, state->root(), 2, 1, AspirationWindow(), 10));
    EXPECT_NE(text.find(chess960 ? " pv e1h1" : " pv e1g1"), std::string::npos) << text;
  }
}

TEST_F(IterativeDeepeningTest, WeakMovesComeFromTheSearchedLinesAboveTheFirstBlunder) {
  // Four lines searched.
  changeRequest(*state, [](SearchRequest& r) { r.settings.skillLevel = 0; });
  // The fourth line trails the third by more than 336: it and everything below it are out.
  // The fifth is beyond the lines searched.
  state->root().moves = {rootMove({E4}, 100), rootMove({D4}, 60), rootMove({NF3}, 0),
               rootMove({C4}, -337), rootMove({G3}, 90)};

  std::set<Move> chosen;
  for (int i = 0; i < 300; ++i) chosen.insert(pickWeakMove(*state));
  EXPECT_EQ(chosen.count(C4), 0u);
  EXPECT_EQ(chosen.count(G3), 0u);
  // At level 0 the weaker lines are forgiven nearly all of their deficit and win often.
  EXPECT_EQ(chosen, (std::set<Move>{E4, D4, NF3}));

  // A blunder right after the best line leaves only the best.
  state->root().moves[1].score = 100 - 337;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(pickWeakMove(*state), E4);

  // Nothing searched yet: no choice at all.
  for (RootMove& m : state->root().moves) m.score = -InfiniteValue;
  EXPECT_EQ(pickWeakMove(*state), NoMove);
}

// Searches the start position from a test, the way the main search thread does.
class FixedDepthSearchTest : public IterativeDeepeningTest {
 protected:
  // An engine of the test's own: the pool's state, which its main search thread searches
  // with, as it is at start-up.
  void SetUp() override {
    initEngineTables();
    initOptions(options, 1);
    pool.init(threadSettings(options));
    state = &pool.mainThread().worker().engine();
    changeRequest(*state, [](SearchRequest& r) {
      r.settings.multiPV = 1;
      r.settings.skillLevel = 20;
      r.chess960 = false;
    });
    state->resources().table().resize(4);
    setUp(StartFen);
  }

  // A fresh search of the position: empty table, history and evaluation gains, every legal
  // move at the root.
  void setUp(const std::string& fen) {
    state->resources().table().clear();
    state->resources().history().clear();
    pool.mainThread().worker().gains().clear();
    ASSERT_TRUE(position.setFromFen(fen, false)) << fen;
    pool.mainThread().worker().nodes().reset();
    changeRequest(*state, [&](SearchRequest& r) {
      r.sideToMove = position.sideToMove();
      r.limits = SearchLimits();
    });
    state->root().moves.clear();
    for (const ScoredMove& m : MoveList(position)) state->root().moves.emplace_back(m.move);
    state->stop().start(false, false);
  }

  std::vector<std::string> search(int depth) {
    changeRequest(*state, [&](SearchRequest& r) { r.limits.depth = depth; });
    collected.lines.clear();
    iterativeDeepening(pool.mainThread().worker(), position);
    return collected.lines;
  }

  void TearDown() override { pool.exit(); }

  // What the pool's searches report.
  CollectedLines collected;
  ThreadPool pool{&collected.reporter};
  OptionRegistry options;
  Position position;
};

TEST_F(FixedDepthSearchTest, EveryIterationUpToTheDepthLimitReportsOnce) {
  const std::vector<std::string> lines = search(3);
  ASSERT_EQ(lines.size(), 3u);
  for (int depth = 1; depth <= 3; ++depth)
    EXPECT_EQ(lines[depth - 1].rfind("info depth " + std::to_string(depth) + " seldepth ", 0), 0u)
        << lines[depth - 1];
  EXPECT_EQ(state->root().moves.size(), 20u);
  EXPECT_EQ(position.toFen(), StartFen);
}

TEST_F(FixedDepthSearchTest, DepthOneWithThreeLinesReportsOnlyTheLinesSearchedSoFar) {
  changeRequest(*state, [](SearchRequest& r) { r.settings.multiPV = 3; });
  const std::vector<std::string> lines = search(1);
  // After the first line's search one line, after the second two, after the third three.
  ASSERT_EQ(lines.size(), 1u + 2u + 3u);
  for (size_t i : {0u, 1u, 3u})
    EXPECT_NE(lines[i].find(" multipv 1 "), std::string::npos) << lines[i];
  EXPECT_NE(lines[5].find(" multipv 3 "), std::string::npos) << lines[5];
}

// The text after "score " up to " nodes".
std::string scoreOf(const std::string& info) {
  const size_t from = info.find(" score ") + 7;
  return info.substr(from, info.find(" nodes ") - from);
}

TEST_F(FixedDepthSearchTest, ShallowIterationsMatchPlainFullWindowDeepening) {
  // Up to depth 4 every window is full, so one line searched here must take exactly the road
  // of the search's own plain deepening: same score, line and node count.
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  setUp(fen);
  const FixedDepthResult plain = searchToDepth(pool.mainThread().worker(), position, 4);

  setUp(fen);
  search(4);
  EXPECT_EQ(state->root().moves[0].score, plain.score);
  EXPECT_EQ(pool.mainThread().worker().nodes().value(), plain.nodes);
  std::vector<Move> line;
  const RootMove& best = state->root().moves[0];
  for (int i = 0; best.line[i] != NoMove; ++i) line.push_back(best.line[i]);
  EXPECT_EQ(line, plain.line);
}

TEST_F(FixedDepthSearchTest, AMateInTwoIsReportedAsMateTwo) {
  // 1. Kb6 (or Kc7) and the rook mates on the next move; no check mates at once.
  setUp("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  const std::vector<std::string> lines = search(5);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(scoreOf(lines.back()), "mate 2") << lines.back();
}

TEST_F(FixedDepthSearchTest, AMateSearchEndsByItselfOnceItsMateIsFound) {
  struct Case {
    const char* fen;
    int mate;
    const char* score;
  };
  // A mate in one, asked as a mate in one and in three; a mate in two (1. Kb6 or Kc7 and the
  // rook mates), asked as a mate in two.
  const Case cases[] = {{"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, "mate 1"},
                        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 3, "mate 1"},
                        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, "mate 2"}};
  for (const Case& c : cases) {
    setUp(c.fen);
    changeRequest(*state, [&](SearchRequest& r) { r.limits.mate = c.mate; });
    collected.lines.clear();
    iterativeDeepening(pool.mainThread().worker(), position);
    // Nothing but the mate ended it: no clock, no depth limit, no stop from outside.
    ASSERT_FALSE(collected.lines.empty()) << c.fen;
    EXPECT_EQ(scoreOf(collected.lines.back()), c.score) << collected.lines.back();
    EXPECT_TRUE(state->stop().stopped()) << c.fen;
    EXPECT_LT(collected.lines.size(), 20u) << c.fen;
  }
}

TEST_F(FixedDepthSearchTest, SeveralLinesPrintInScoreOrder) {
  changeRequest(*state, [](SearchRequest& r) { r.settings.multiPV = 3; });
  const std::vector<std::string> lines = search(6);
  ASSERT_GE(lines.size(), 3u);
  // The last report of the last iteration holds all three lines.
  const std::vector<std::string> last(lines.end() - 3, lines.end());
  std::vector<int> centipawns;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(last[i].rfind("info depth 6 ", 0), 0u) << last[i];
    EXPECT_NE(last[i].find(" multipv " + std::to_string(i + 1) + " "), std::string::npos);
    const std::string score = scoreOf(last[i]);
    ASSERT_EQ(score.rfind("cp ", 0), 0u) << last[i];
    centipawns.push_back(std::stoi(score.substr(3)));
  }
  EXPECT_GE(centipawns[0], centipawns[1]);
  EXPECT_GE(centipawns[1], centipawns[2]);
  // Three different first moves.
  EXPECT_NE(state->root().moves[0].line[0], state->root().moves[1].line[0]);
  EXPECT_NE(state->root().moves[1].line[0], state->root().moves[2].line[0]);
}

TEST_F(FixedDepthSearchTest, ASkillSearchStoppedBeforeItsFirstMoveKeepsTheMoveOrder) {
  // Four lines searched. The stop is in force before the search begins: the stop control
  // already counts a first iteration complete, so nothing holds the stop back.
  changeRequest(*state, [](SearchRequest& r) { r.settings.skillLevel = 5; });
  const std::vector<RootMove> before = state->root().moves;
  state->stop().firstIterationComplete();
  state->stop().limitReached();
  EXPECT_TRUE(search(0).empty());
  ASSERT_EQ(state->root().moves.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(state->root().moves[i].line[0], before[i].line[0]);
}

// Depths for a helper's loop: every `step` plies, each request noted.
class SteppingDepths : public DeepeningHelpers {
 public:
  explicit SteppingDepths(int step) : step(step) {}
  int nextDepth(const SearchWorker&, int completed) override {
    asked.push_back(completed);
    return completed + step;
  }
  const RootState* betterAnswer() const override { return nullptr; }
  int step;
  std::vector<int> asked;
};

TEST_F(FixedDepthSearchTest, AHelpersLoopSearchesItsOwnRootSilentlyAsTheMainLoopWould) {
  // The main loop's answer at four plies, from a fresh table and history.
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  setUp(fen);
  search(4);
  const RootMove mainBest = state->root().moves[0];
  const uint64_t mainNodes = pool.mainThread().worker().nodes().value();

  // The same search as a helper's, on a root and history of its own, one ply at a time.
  struct Case {
    int step;
    std::vector<int> asked;  // the completed depths the loop asks the next depth after
    int completedDepth;
  };
  const Case cases[] = {{1, {0, 1, 2, 3, 4}, 4}, {2, {0, 2, 4}, 4}, {3, {0, 3}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    setUp(fen);
    changeRequest(*state, [&](SearchRequest& r) { r.limits.depth = 4; });
    const std::vector<RootMove> engineRoot = state->root().moves;
    RootState helperRoot;
    helperRoot.moves = engineRoot;
    HistoryTable helperHistory;
    SearchWorker& worker = pool.mainThread().worker();
    worker.searchOn(helperRoot, helperHistory);
    SteppingDepths depths(c.step);
    collected.lines.clear();
    helpDeepening(worker, position, depths);
    worker.searchFor(*state);

    EXPECT_TRUE(collected.lines.empty()) << collected.lines.front();
    EXPECT_EQ(depths.asked, c.asked);
    EXPECT_EQ(helperRoot.completedDepth, c.completedDepth);
    EXPECT_EQ(position.toFen(), fen);
    // The engine's own root is untouched: every move unsearched, in generation order.
    ASSERT_EQ(state->root().moves.size(), engineRoot.size());
    for (size_t i = 0; i < engineRoot.size(); ++i) {
      EXPECT_EQ(state->root().moves[i].line[0], engineRoot[i].line[0]);
      EXPECT_EQ(state->root().moves[i].score, engineRoot[i].score);
    }
    if (c.step != 1) continue;
    // Deepening one ply at a time, the helper takes exactly the main loop's road.
    EXPECT_EQ(worker.nodes().value(), mainNodes);
    EXPECT_EQ(helperRoot.completedBest.score, mainBest.score);
    EXPECT_TRUE(std::equal(std::begin(mainBest.line), std::end(mainBest.line),
                           std::begin(helperRoot.completedBest.line)));
  }
}

}  // namespace
