// Several threads on one tree. Results differ from run to run, so every test checks what must
// hold in every run: the known best move and the exact mate score, helpers that really search,
// the pool at rest after each search, and an answer to every "go". Two fixtures
// catch the classic faults: a thread with all its split points live must search on alone, and
// a refuted split point must stop everything below it at once.
#include "search/split_point.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/history.h"
#include "search/search.h"
#include "search/search_limits.h"
#include "search/search_state.h"
#include "search/search_worker.h"
#include "search/stop_control.h"
#include "search/tt.h"
#include "support/fixed_depth_search.h"
#include "support/engine_process.h"
#include "support/engine_tables.h"
#include "uci/options.h"
#include "uci/settings.h"

namespace {

using namespace std::chrono_literals;

const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10";
const char* const MiddleGame = "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14";

class SplitPointTest : public ::testing::Test {
 protected:
  // Each test has an engine of its own: a thread pool and the options it is set up from.
  void SetUp() override {
    initEngineTables();
    initOptions(options, 4);
    pool.resources().table().resize(16);
    pool.init(ThreadSettings());
  }
  void TearDown() override { pool.exit(); }

  void configure(const ThreadSettings& settings) { pool.applyThreadSettings(settings); }

  // Launches a search of `fen` on the pool with a fresh table.
  void launch(const char* fen, const SearchLimits& limits) {
    ASSERT_TRUE(position.setFromFen(fen, false));
    pool.resources().table().clear();
    pool.launchSearch(position, SearchRequest::forRoot(position, limits, searchSettings(options)));
  }

  // Searches `fen` to `depth` plies on the pool and waits for the end.
  void searchToEnd(const char* fen, int depth) {
    SearchLimits limits;
    limits.depth = depth;
    launch(fen, limits);
    pool.awaitIdle();
  }

  // Between searches every helper sleeps in its park with nothing owned or joined, and every
  // split point is empty.
  void expectPoolAtRest() {
    for (std::size_t i = 0; i < pool.size(); ++i) {
      SCOPED_TRACE("thread " + std::to_string(i));
      const SearchThread& thread = pool.thread(i);
      EXPECT_FALSE(thread.hasWork());
      EXPECT_TRUE(thread.isParked());
      EXPECT_EQ(thread.worker().ownedSplitPoints(), 0);
      EXPECT_EQ(thread.worker().currentSplitPoint(), nullptr);
      for (int j = 0; j < SearchWorker::MaxSplitPointsPerThread; ++j)
        EXPECT_EQ(thread.worker().ownedSplitPoint(j).workerMask.load(), 0u);
    }
  }

  // The nodes the helpers made, all of them at split points: a helper searches nothing else.
  uint64_t helperNodes() {
    uint64_t nodes = 0;
    for (std::size_t i = 1; i < pool.size(); ++i) nodes += pool.thread(i).worker().nodes().value();
    return nodes;
  }

  ThreadPool pool;
  OptionRegistry options;
  Position position;
};

// ---- Results that hold in every run ---------------------------------------------------------

struct ForcedCase {
  const char* fen;
  int depth;
  const char* move;  // the only move that mates this fast, or the only one that wins
  int mateMoves;     // 0: no mate, the move wins the queen
};
const ForcedCase ForcedCases[] = {
    // Ra6 bxa6 b7#: the quiet key is the only mate in two.
    {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 10, "a1a6", 2},
    // Bc5+ Kxc5 Qb6+ Kd5 Qd6#: no other move mates within five.
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 10, "f8c5", 3},
    // Philidor's smothered mate: Nf7+ Kg8 Nh6+ Kh8 Qg8+ Rxg8 Nf7#.
    {"4r2k/6pp/8/3Q2N1/8/8/5PPP/6K1 w - - 0 1", 11, "g5f7", 4},
    // In check from a loose queen: only taking it does not lose.
    {"4k3/8/8/q7/8/8/8/R3K3 w - - 0 1", 11, "a1a5", 0},
};

TEST_F(SplitPointTest, MatesAndOnlyWinningMovesInEveryRun) {
  struct Setting {
    ThreadSettings threads;
    const char* evaluation;
    int runs;
  };
  // The network's runs check, with the asserts on, every incremental value against the
  // position from scratch, at split points and on the helpers' own roots alike.
  const Setting settings[] = {{{8, 4, 8, true}, ClassicChoice, 4},
                              {{8, 4, 5, false}, ClassicChoice, 4},
                              {{8, 4, 4, true}, ClassicChoice, 4},
                              {{8, 4, 5, true, ParallelMode::SharedTable}, ClassicChoice, 4},
                              {{3, 4, 5, false, ParallelMode::SharedTable}, ClassicChoice, 4},
                              {{8, 4, 4, true}, NetworkChoice, 2},
                              {{8, 4, 5, true, ParallelMode::SharedTable}, NetworkChoice, 2}};

  for (const Setting& setting : settings) {
    configure(setting.threads);
    options["Evaluation"].assign(setting.evaluation);
    for (const ForcedCase& c : ForcedCases) {
      for (int run = 0; run < setting.runs; ++run) {
        SCOPED_TRACE(std::string(c.fen) + " run " + std::to_string(run) + " sleeping " +
                     std::to_string(setting.threads.sleepingThreads) + " shared table " +
                     std::to_string(setting.threads.mode == ParallelMode::SharedTable) + " " +
                     setting.evaluation);
        searchToEnd(c.fen, c.depth);
        EXPECT_EQ(uciMove(pool.context().root().moves[0].line[0], false), c.move);
        if (c.mateMoves)
          EXPECT_EQ(pool.context().root().moves[0].score, mateIn(2 * c.mateMoves));
        else
          EXPECT_GT(pool.context().root().moves[0].score, QueenValueMidgame);
        expectPoolAtRest();
      }
    }
  }
  options["Evaluation"].assign(ClassicChoice);
}

TEST_F(SplitPointTest, HelpersSearchAtSplitPointsSleepingOrSpinning) {
  for (const bool sleeping : {true, false}) {
    SCOPED_TRACE(sleeping ? "sleeping" : "spinning");
    configure({4, 4, 5, sleeping});
    searchToEnd(Kiwipete, 9);
    EXPECT_GT(helperNodes(), 0u) << "no helper ever searched a move";
    EXPECT_GT(pool.mainThread().worker().nodes().value(), 0u) << "the main thread searched too";
    expectPoolAtRest();
  }
}

TEST_F(SplitPointTest, RandomStopsWithChangingThreadCountsLeaveThePoolAtRest) {
  std::mt19937 random(20261222);
  const int threadCounts[] = {4, 2, 8, 1};
  SearchLimits infinite;
  infinite.infinite = 1;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const ParallelMode mode = round % 3 ? ParallelMode::SplitPoints : ParallelMode::SharedTable;
    configure({threadCounts[round % 4], 4, 8, round % 8 < 4, mode});
    launch(round % 2 ? Kiwipete : MiddleGame, infinite);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
    pool.stopSearch();
    ASSERT_FALSE(pool.context().root().moves.empty());
    const MoveList legal(position);
    EXPECT_TRUE(legal.contains(pool.context().root().moves[0].line[0]))
        << "the answer is a legal move";
    expectPoolAtRest();
  }
}

// ---- The classic faults ---------------------------------------------------------------------

TEST_F(SplitPointTest, OwnerWithEverySplitPointLiveSearchesOnAlone) {
  // The test thread searches in the main search thread's name while that thread is parked.
  // First with the helpers parked: no split can happen, which gives the reference.
  configure({4, 4, 8, true});
  SearchThread& main = pool.mainThread();
  auto fixedDepth = [this, &main] {
    EXPECT_TRUE(position.setFromFen(MiddleGame, false));
    pool.resources().table().clear();
    pool.resources().history().clear();
    return searchToDepth(main.worker(), position, 8);
  };
  const FixedDepthResult alone = fixedDepth();

  // Now the helpers are free, but every split point of the owner is in use: each split
  // returns at once and the node goes on with its own moves, node for node as before.
  // The helpers are woken as the main thread wakes them for a search: evaluation gains start
  // afresh, as they did for the first search of the test's fresh pool.
  pool.startHelpers(0);
  const uint64_t helperNodesBefore = helperNodes();
  main.worker().ownSplitPoints(SearchWorker::MaxSplitPointsPerThread);
  EXPECT_TRUE(pool.anyWorkerFree(main)) << "a split would be tried";
  const FixedDepthResult full = fixedDepth();
  main.worker().ownSplitPoints(0);
  pool.stopHelpers();

  EXPECT_EQ(full.nodes, alone.nodes);
  EXPECT_EQ(full.score, alone.score);
  EXPECT_EQ(full.line, alone.line);
  EXPECT_EQ(helperNodes(), helperNodesBefore) << "no helper searched";
}

TEST_F(SplitPointTest, RefutedSplitPointAboveStopsADeepSearchAtOnce) {
  // A worker two split points below a refuted one: the same deep search without the refutation
  // takes many times the nodes.
  SearchWorker worker;
  worker.searchFor(pool.mainThread().worker().engine());
  SplitPoint refuted, between;
  between.parentSplit = &refuted;
  worker.workAt(&between);

  auto deepSearch = [this, &worker, &refuted](bool refutation) {
    refuted.cutoff = refutation;
    Position pos;
    EXPECT_TRUE(pos.setFromFen(MiddleGame, false));
    worker.nodes().reset();
    pool.resources().table().clear();
    pool.resources().history().clear();
    worker.engine().stop().start(false, false);
    std::vector<SearchStackEntry> stack(SearchStackSize, SearchStackEntry{});
    stack[0].moveMade = NullMove;
    search<PvNode>(worker, pos, &stack[1], -InfiniteValue, InfiniteValue, 10 * OnePly);
    return worker.nodes().value();
  };
  const uint64_t full = deepSearch(false);
  const uint64_t stopped = deepSearch(true);
  EXPECT_LT(stopped * 50, full) << stopped << " of " << full;
  EXPECT_TRUE(cutoffAbove(worker));
  worker.workAt(nullptr);
  EXPECT_FALSE(cutoffAbove(worker));
}

// ---- Through the binary ---------------------------------------------------------------------

TEST(SplitPointStressTest, EveryStoppedInfiniteSearchIsAnswered) {
  quenmoor_test::EngineProcess engine;
  ASSERT_TRUE(engine.started());
  auto send = [&engine](const std::string& line) { EXPECT_TRUE(engine.writeLine(line)) << line; };
  send("setoption name Min Split Depth value 4");
  send("setoption name Max Threads per Split Point value 8");
  send("position fen " + std::string(Kiwipete));

  std::mt19937 random(2026);
  const char* const threadCounts[] = {"8", "4", "2", "8", "1"};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round % 10 == 0) {
      send(std::string("setoption name Threads value ") + threadCounts[round / 10 % 5]);
      send(std::string("setoption name Use Sleeping Threads value ") +
           (round % 20 ? "false" : "true"));
      send(std::string("setoption name Parallel Search value ") +
           (round % 30 < 15 ? "Split Points" : "Shared Table"));
      send(std::string("setoption name Evaluation value ") +
           (round % 40 < 20 ? "Classic" : "Network"));
    }
    send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
    send("stop");
    const std::vector<std::string> lines =
        engine.readUntil([](const std::string& line) { return line.rfind("bestmove ", 0) == 0; });
    ASSERT_FALSE(lines.empty());
  }

  // Exactly one answer each: nothing but "info" lines before "readyok".
  send("isready");
  for (const std::string& line :
       engine.readUntil([](const std::string& line) { return line == "readyok"; }))
    EXPECT_TRUE(line == "readyok" || line.rfind("info ", 0) == 0) << line;
  send("quit");
  EXPECT_EQ(engine.waitExit(), 0) << engine.readAllError();
}

}  // namespace
