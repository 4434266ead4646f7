// The pool inside the test process: its size follows the thread options, a launch prepares the
// root the search sees (with records of its own), option changes wait for a running search, and
// a new launch stops the running search first.
#include "threads/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/search_limits.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "support/engine_tables.h"
#include "uci/options.h"
#include "uci/setup.h"
#include "uci/settings.h"

namespace {

// Far longer than any search of these tests takes when the engine works; a wait that runs out
// means the engine would have waited for ever.
constexpr std::chrono::seconds HangBound{20};

// Each test has an engine of its own: a thread pool and the options it is set up from.
class ThreadPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initEngineTables();
    initOptions(options, 4);
    options["Threads"].assign("1");
    pool.resources().table().resize(4);
    pool.init(threadSettings(options));
    ASSERT_TRUE(position.setFromFen(StartFen, false));
  }
  void TearDown() override { pool.exit(); }

  // Starts a search of `position`.
  void launch(SearchLimits limits, const std::vector<Move>& searchMoves = {}) {
    pool.launchSearch(
        position, SearchRequest::forRoot(position, limits, searchSettings(options), searchMoves));
  }

  void stop() { pool.stopSearch(); }

  // A search of one ply has answered with a legal move of the position searched.
  void expectOnePlyAnswer() {
    EXPECT_EQ(pool.context().root().completedDepth, 1);
    ASSERT_FALSE(pool.context().root().moves.empty());
    EXPECT_TRUE(MoveList(position).contains(pool.context().root().moves[0].line[0]));
  }

  // The pool's clock, which a test may replace while no search runs.
  std::function<int64_t()> clock = nowMilliseconds;
  ThreadPool pool{nullptr, [this] { return clock(); }};
  OptionRegistry options;
  Position position;
};

TEST_F(ThreadPoolTest, PoolFollowsTheThreadOptions) {
  struct Case {
    const char* threads;
    size_t size;
  };
  // Growing, shrinking past several threads at once, and ignored values that leave the size.
  const Case cases[] = {{"4", 4}, {"2", 2}, {"7", 7}, {"1", 1}, {"0", 1}, {"33", 1}, {"3", 3}};
  for (const Case& c : cases) {
    options["Threads"].assign(c.threads);
    pool.applyThreadSettings(threadSettings(options));
    EXPECT_EQ(pool.size(), c.size) << c.threads;
  }

  options["Min Split Depth"].assign("5");
  options["Max Threads per Split Point"].assign("6");
  options["Use Sleeping Threads"].assign("false");
  pool.applyThreadSettings(threadSettings(options));
  EXPECT_EQ(pool.minimumSplitDepth(), 10);
  EXPECT_EQ(pool.maxThreadsPerSplitPoint(), 6);
  EXPECT_FALSE(pool.useSleepingThreads());

  // The mode, by any case of its name; other texts leave it.
  struct ModeCase {
    const char* value;
    ParallelMode mode;
  };
  const ModeCase modes[] = {{"Shared Table", ParallelMode::SharedTable},
                            {"Table", ParallelMode::SharedTable},
                            {"split points", ParallelMode::SplitPoints},
                            {"SHARED TABLE", ParallelMode::SharedTable},
                            {"", ParallelMode::SharedTable},
                            {"Split Points", ParallelMode::SplitPoints}};
  for (const ModeCase& c : modes) {
    options["Parallel Search"].assign(c.value);
    pool.applyThreadSettings(threadSettings(options));
    EXPECT_EQ(pool.mode(), c.mode) << c.value;
  }

  // Searches answer with helpers present, sleeping or not, and after the pool has shrunk.
  SearchLimits depthOne;
  depthOne.depth = 1;
  ASSERT_EQ(pool.size(), 3u);
  launch(depthOne);
  pool.awaitIdle();
  expectOnePlyAnswer();
  options["Use Sleeping Threads"].assign("true");
  options["Threads"].assign("1");
  pool.applyThreadSettings(threadSettings(options));
  EXPECT_EQ(pool.size(), 1u);
  launch(depthOne);
  pool.awaitIdle();
  expectOnePlyAnswer();
}

TEST_F(ThreadPoolTest, LaunchBuildsTheRootFromTheLegalMoves) {
  SearchLimits limits;
  limits.depth = 1;
  const std::vector<RootMove>& rootMoves = pool.context().root().moves;

  // Every legal move, in generation order.
  launch(limits);
  pool.awaitIdle();
  const MoveList legal(position);
  ASSERT_EQ(rootMoves.size(), size_t(legal.size()));
  for (int i = 0; i < legal.size(); ++i) {
    // The search may reorder them; each legal move is there once.
    EXPECT_EQ(std::count(rootMoves.begin(), rootMoves.end(), legal.begin()[i].move), 1);
  }

  // Restricted to "searchmoves", where texts that name no legal move match nothing.
  const std::vector<Move> wanted = {parseMove(position, "g1f3"), NoMove,
                                    parseMove(position, "e2e4")};
  launch(limits, wanted);
  pool.awaitIdle();
  ASSERT_EQ(rootMoves.size(), 2u);
  EXPECT_NE(std::find(rootMoves.begin(), rootMoves.end(), wanted[0]), rootMoves.end());
  EXPECT_NE(std::find(rootMoves.begin(), rootMoves.end(), wanted[2]), rootMoves.end());
  EXPECT_EQ(pool.rootPosition().toFen(), position.toFen());

  // A list that matches nothing leaves no root move but the answer without one.
  launch(limits, {NoMove});
  pool.awaitIdle();
  ASSERT_EQ(pool.context().root().moves.size(), 1u);
  EXPECT_EQ(pool.context().root().moves[0].line[0], NoMove);
}

TEST_F(ThreadPoolTest, TheSearchLooksBackOnlyThroughItsOwnRecords) {
  // A game that came back to the start position: the root is a repetition only through the
  // records behind it. The search must keep seeing them after the caller has freed its records
  // and set its position anew, as "position" and "flip" do while a search runs.
  auto records = std::make_unique<StateStack>();
  std::istringstream moves("startpos moves g1f3 g8f6 f3g1 f6g8");
  ASSERT_EQ(setUpPosition(position, records, moves, false), std::nullopt);
  SearchLimits limits;
  limits.depth = 2;
  launch(limits);
  pool.awaitIdle();

  const Position& root = pool.rootPosition();
  const UndoInfo* callerRecord = position.undoInfo();
  int earlier = 0;
  for (const UndoInfo* record = root.undoInfo()->prior; record; record = record->prior) {
    ++earlier;
    for (const UndoInfo* own = callerRecord; own; own = own->prior) EXPECT_NE(record, own);
  }
  EXPECT_EQ(earlier, 4) << "three moves and the set-up record";

  records.reset();
  ASSERT_TRUE(position.setFromFen("8/8/8/8/8/8/8/K6k w - - 0 1", false));
  EXPECT_TRUE(root.isDraw()) << "the repetition is still seen";
}

TEST_F(ThreadPoolTest, OptionChangesWaitForTheRunningSearch) {
  int applied = 0;
  pool.runWhenIdle([&applied] { ++applied; });
  EXPECT_EQ(applied, 1) << "no search: at once";

  SearchLimits infinite;
  infinite.infinite = 1;
  launch(infinite);
  EXPECT_TRUE(pool.searching());
  pool.runWhenIdle([&applied] { applied += 10; });
  pool.runWhenIdle([&applied] { applied *= 2; });
  pool.runDeferredActions();
  EXPECT_EQ(applied, 1) << "held while the search runs";
  stop();
  pool.runDeferredActions();
  EXPECT_EQ(applied, 22) << "in the order they came";
  pool.runDeferredActions();
  EXPECT_EQ(applied, 22) << "once";

  // A search that is writing its answer needs nobody to end it: an action sent then, as an
  // interface sends one right after "bestmove", runs at once instead of inside the next "go".
  SearchLimits depthOne;
  depthOne.depth = 1;
  launch(depthOne);
  const auto deadline = std::chrono::steady_clock::now() + HangBound;
  while (!pool.context().stop().answered() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(pool.context().stop().answered()) << "a depth-one search never answered";
  pool.runWhenIdle([&applied] { ++applied; });
  EXPECT_EQ(applied, 23) << "at once after the answer";
}

TEST_F(ThreadPoolTest, StopSearchEndsTheRunningSearchWhateverItsLimits) {
  // A stop that only waited for the running search would wait for ever (or, for the deep
  // search, for minutes); the next search's answer must be its own, from one ply.
  SearchLimits infinite;
  infinite.infinite = 1;
  SearchLimits deep;
  deep.depth = 60;
  SearchLimits depthOne;
  depthOne.depth = 1;
  for (const SearchLimits& running : {infinite, deep}) {
    launch(running);
    EXPECT_TRUE(pool.searching());
    auto relaunch = std::async(std::launch::async, [&] {
      pool.stopSearch();
      launch(depthOne);
      pool.awaitIdle();
    });
    if (relaunch.wait_for(HangBound) != std::future_status::ready) {
      ADD_FAILURE() << "the stop waited for the running search";
      pool.mainThread().worker().engine().stop().stop();
    }
    relaunch.wait();
    EXPECT_EQ(pool.context().root().completedDepth, 1);
    EXPECT_TRUE(MoveList(position).contains(pool.context().root().moves[0].line[0]));
  }
}

// Whatever ends a search, its answer comes from a completed first iteration: here, in a position
// with one mating move among fifteen, the answer must be that mate.
TEST_F(ThreadPoolTest, EveryAnswerComesFromACompletedFirstIteration) {
  ASSERT_TRUE(position.setFromFen("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", false));
  const Move mate = parseMove(position, "a1a8");
  const SearchContext& context = pool.context();

  // A clock the test controls: it reads 0 when the search is launched and an hour later
  // whenever it is read again, so every time rule of the timer and of the deepening loop holds
  // from the first look on.
  std::atomic<int> clockReads{0};
  clock = [&clockReads] {
    return clockReads++ == 0 ? int64_t(0) : int64_t(3600000);
  };

  struct Case {
    const char* name;
    SearchLimits limits;
    bool stopAtOnce;
  };
  SearchLimits onTheClock;
  onTheClock.time[White] = onTheClock.time[Black] = 1000;
  SearchLimits emptyClock;
  SearchLimits infinite;
  infinite.infinite = 1;
  SearchLimits negativeNodes;
  negativeNodes.nodes = -1;
  SearchLimits negativeDepth;
  negativeDepth.depth = -1;
  const Case cases[] = {{"clock run out", onTheClock, false},
                        {"empty clock", emptyClock, false},
                        {"stop at once", infinite, true},
                        {"negative nodes", negativeNodes, false},
                        {"negative depth", negativeDepth, false}};
  for (const Case& c : cases) {
    clockReads = 0;
    pool.resources().table().clear();
    launch(c.limits);
    if (c.stopAtOnce) pool.stopSearch();
    pool.awaitIdle();
    ASSERT_FALSE(context.root().moves.empty()) << c.name;
    // The move, not its score: a stop that lands in the second iteration leaves the scores of
    // that iteration's unfinished moves below every real one, and the first move in place.
    EXPECT_EQ(context.root().moves[0].line[0], mate) << c.name;
  }
  clock = nowMilliseconds;
}

}  // namespace
