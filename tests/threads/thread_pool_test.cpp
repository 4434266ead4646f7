// The pool inside the test process: its size follows the thread options, a launch prepares the
// root the search sees, option changes wait for a running search, and a ponder search's stop
// decision and "ponderhit" meet in either order.
#include "threads/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/search_limits.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "support/engine_tables.h"
#include "uci/options.h"
#include "uci/setup.h"

namespace {

class ThreadPoolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initEngineTables();
    initOptions(Options, 4);
    Options["Threads"].assign("1");
    SharedTable.resize(4);
    Threads.init();
  }
  static void TearDownTestSuite() { Threads.exit(); }

  void SetUp() override { ASSERT_TRUE(position.setFromFen(StartFen, false, &Threads.mainThread())); }

  // Starts a search of `position` and, for a bounded one, waits for its end.
  void launch(SearchLimits limits, const std::vector<Move>& searchMoves = {},
              std::unique_ptr<StateStack> records = nullptr) {
    Threads.launchSearch(position, limits, searchMoves, records);
    EXPECT_FALSE(records) << "the search takes the records over";
  }

  void stop() {
    Signals.stopRequested = true;
    Threads.awaitIdle();
    EXPECT_FALSE(Threads.searching());
  }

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
    Options["Threads"].assign(c.threads);
    Threads.applyThreadOptions();
    EXPECT_EQ(Threads.size(), c.size) << c.threads;
  }

  Options["Min Split Depth"].assign("5");
  Options["Max Threads per Split Point"].assign("6");
  Options["Use Sleeping Threads"].assign("false");
  Threads.applyThreadOptions();
  EXPECT_EQ(Threads.minimumSplitDepth(), 10);
  EXPECT_EQ(Threads.maxThreadsPerSplitPoint(), 6);
  EXPECT_FALSE(Threads.useSleepingThreads());

  // Searches run with helpers present, sleeping or not.
  SearchLimits depthOne;
  depthOne.depth = 1;
  launch(depthOne);
  Threads.awaitIdle();
  Options["Use Sleeping Threads"].assign("true");
  Options["Threads"].assign("1");
  Threads.applyThreadOptions();
  launch(depthOne);
  Threads.awaitIdle();
  EXPECT_EQ(Threads.size(), 1u);
}

TEST_F(ThreadPoolTest, LaunchBuildsTheRootFromTheLegalMoves) {
  SearchLimits limits;
  limits.depth = 1;

  // Every legal move, in generation order.
  launch(limits);
  Threads.awaitIdle();
  const MoveList legal(position);
  ASSERT_EQ(RootMoves.size(), size_t(legal.size()));
  for (int i = 0; i < legal.size(); ++i) {
    // The search may reorder them; each legal move is there once.
    EXPECT_EQ(std::count(RootMoves.begin(), RootMoves.end(), legal.begin()[i].move), 1);
  }

  // Restricted to "searchmoves", where texts that name no legal move match nothing.
  const std::vector<Move> wanted = {parseMove(position, "g1f3"), NoMove,
                                    parseMove(position, "e2e4")};
  launch(limits, wanted);
  Threads.awaitIdle();
  ASSERT_EQ(RootMoves.size(), 2u);
  EXPECT_NE(std::find(RootMoves.begin(), RootMoves.end(), wanted[0]), RootMoves.end());
  EXPECT_NE(std::find(RootMoves.begin(), RootMoves.end(), wanted[2]), RootMoves.end());
  EXPECT_EQ(Threads.rootPosition().toFen(), position.toFen());
  EXPECT_EQ(Threads.rootPosition().owner(), &Threads.mainThread());

  // A list that matches nothing leaves no root move but the answer without one.
  launch(limits, {NoMove});
  Threads.awaitIdle();
  ASSERT_EQ(RootMoves.size(), 1u);
  EXPECT_EQ(RootMoves[0].line[0], NoMove);
}

TEST_F(ThreadPoolTest, RecordsBehindTheRootStayAliveAcrossSearches) {
  // The root's history points into the records of the game; the pool keeps them while a later
  // search without new records still needs them, and replaces them when new ones come.
  std::unique_ptr<StateStack> records;
  std::istringstream moves("startpos moves g1f3 g8f6 f3g1 f6g8");
  ASSERT_EQ(setUpPosition(position, records, moves, false), std::nullopt);
  ASSERT_NE(records, nullptr);
  SearchLimits limits;
  limits.depth = 2;
  launch(limits, {}, std::move(records));
  Threads.awaitIdle();
  launch(limits);
  Threads.awaitIdle();
  EXPECT_EQ(Threads.rootPosition().positionKey(), position.positionKey());
  // The start position again, reached by moves: its key agrees with the one set up directly.
  Position fresh;
  ASSERT_TRUE(fresh.setFromFen(StartFen));
  EXPECT_EQ(Threads.rootPosition().positionKey(), fresh.positionKey());
}

TEST_F(ThreadPoolTest, OptionChangesWaitForTheRunningSearch) {
  int applied = 0;
  Threads.runWhenIdle([&applied] { ++applied; });
  EXPECT_EQ(applied, 1) << "no search: at once";

  SearchLimits infinite;
  infinite.infinite = 1;
  launch(infinite);
  EXPECT_TRUE(Threads.searching());
  Threads.runWhenIdle([&applied] { applied += 10; });
  Threads.runWhenIdle([&applied] { applied *= 2; });
  Threads.runDeferredActions();
  EXPECT_EQ(applied, 1) << "held while the search runs";
  stop();
  Threads.runDeferredActions();
  EXPECT_EQ(applied, 22) << "in the order they came";
  Threads.runDeferredActions();
  EXPECT_EQ(applied, 22) << "once";
}

TEST_F(ThreadPoolTest, StopDecisionAndPonderhitMeetInEitherOrder) {
  // The time decision of a ponder search only arms the stop; "ponderhit" fires it. The other
  // order: after "ponderhit" the search runs on the clock and the decision stops it at once.
  SearchLimits ponder;
  ponder.ponder = 1;
  ponder.depth = 1;
  launch(ponder);
  stopSearchOrHold();
  EXPECT_TRUE(Signals.stopAtPonderhit);
  Threads.ponderhit();
  EXPECT_TRUE(Signals.stopRequested);
  Threads.awaitIdle();
  EXPECT_FALSE(Threads.searching());

  launch(ponder);
  Threads.ponderhit();
  EXPECT_EQ(Limits.ponder.load(), 0);
  Threads.awaitIdle();
  stopSearchOrHold();
  EXPECT_TRUE(Signals.stopRequested);
}

TEST_F(ThreadPoolTest, UnboundedSearchesAreStoppedByANewLaunch) {
  SearchLimits infinite;
  infinite.infinite = 1;
  launch(infinite);
  EXPECT_TRUE(Threads.searching());
  SearchLimits depthOne;
  depthOne.depth = 1;
  // Would wait forever if the infinite search were only waited for.
  launch(depthOne);
  Threads.awaitIdle();
  EXPECT_FALSE(Threads.searching());

  // With its limits spent at once, a search still answers.
  SearchLimits negativeNodes;
  negativeNodes.nodes = -1;
  launch(negativeNodes);
  Threads.awaitIdle();
  EXPECT_EQ(Threads.rootPosition().nodeCount(), 0u);
}

}  // namespace
