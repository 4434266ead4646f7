// Threads that share only the table: the answer comes from the deepest completed iteration, the
// main thread's or a helper's, and a mate found is never given up for a deeper line that does
// not mate sooner.
#include "threads/shared_table_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "board/position.h"
#include "movegen/movegen.h"
#include "search/search_context.h"
#include "search/search_limits.h"
#include "search/search_settings.h"
#include "support/engine_tables.h"
#include "threads/thread_pool.h"
#include "uci/benchmark.h"

namespace {

TEST(SharedTableSearchTest, TheDeepestCompletedIterationAnswers) {
  struct Case {
    int depth;
    Value score;
    int chosenDepth;
    Value chosenScore;
    bool better;
  };
  const Case cases[] = {
      {12, 40, 11, 30, true},                          // deeper and better
      {12, -80, 11, 30, true},                         // deeper sees the trouble
      {11, 90, 11, 30, false},                         // as deep: the choice so far stays
      {10, 90, 11, 30, false},                         // shallower
      {12, 200, 11, mateIn(5), false},                 // a mate is kept...
      {12, mateIn(7), 11, mateIn(5), false},           // ...against a slower one...
      {12, mateIn(3), 11, mateIn(5), true},            // ...but not against a faster one
      {12, 30, 11, matedIn(6), true},                  // being mated is no reason to stay
      {1, 0, 0, -InfiniteValue, true},                 // anything beats an unfinished root
  };
  for (const Case& c : cases)
    EXPECT_EQ(answersBetter(c.depth, c.score, c.chosenDepth, c.chosenScore), c.better)
        << c.depth << " " << c.score << " against " << c.chosenDepth << " " << c.chosenScore;
}

// Searches stopped by a node limit end in the middle of the threads' iterations, so that a
// helper is often deeper than the main thread. Whoever answers, the root moves stay the legal
// moves, each once, and the answer is the line of the deepest thread; some of these searches
// must end with a helper deeper than the main thread, or the adoption went untested.
TEST(SharedTableSearchTest, AHelpersDeeperLineBecomesTheAnswer) {
  initEngineTables();
  ThreadPool engine;
  ThreadSettings settings;
  settings.threads = 4;
  settings.mode = ParallelMode::SharedTable;
  engine.init(settings);
  engine.resources().table().resize(8);

  const std::span<const char* const> fens = benchmarkPositions();
  int helperAnswered = 0;
  for (int run = 0; run < 4; ++run) {
    for (std::size_t i = 0; i < fens.size(); ++i) {
      SCOPED_TRACE(std::string(fens[i]) + " run " + std::to_string(run));
      Position position;
      ASSERT_TRUE(position.setFromFen(fens[i], false));
      engine.resources().table().clear();
      SearchLimits limits;
      limits.nodes = 30000 + 20000 * run;
      engine.launchSearch(position, SearchRequest::forRoot(position, limits, SearchSettings()));
      engine.awaitIdle();

      const SearchContext& context = engine.context();
      std::set<Move> legal, rooted;
      for (const ScoredMove& move : MoveList(position)) legal.insert(move.move);
      for (const RootMove& rootMove : context.root().moves) rooted.insert(rootMove.line[0]);
      EXPECT_EQ(rooted, legal);
      EXPECT_EQ(context.root().moves.size(), legal.size());

      // The deepest helper, the first of equals, against the main thread.
      const RootState* deepest = nullptr;
      for (std::size_t t = 1; t < engine.size(); ++t) {
        const RootState& helper = engine.thread(t).worker().rootState();
        if (!deepest || helper.completedDepth > deepest->completedDepth) deepest = &helper;
      }
      ASSERT_NE(deepest, nullptr);
      const Value mainScore = context.root().moves[0].score;
      const bool mainFoundMate = mainScore >= MateInMaxPlyValue || mainScore <= MatedInMaxPlyValue;
      const bool helperAnswers =
          deepest->completedDepth > context.root().completedDepth && !mainFoundMate;
      if (!helperAnswers) continue;
      ++helperAnswered;
      const RootMove& answer = context.root().moves[0];
      EXPECT_EQ(answer.score, deepest->completedBest.score);
      EXPECT_TRUE(std::equal(std::begin(answer.line), std::end(answer.line),
                             std::begin(deepest->completedBest.line)));
    }
  }
  EXPECT_GT(helperAnswered, 0);
  engine.exit();
}

}  // namespace
