// Two engines in one process: each thread pool owns its search state and its table, so two
// searching at the same time must give exactly what each gives alone. Under ThreadSanitizer
// any state they still shared would also show as a race.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/weights.h"
#include "search/search_context.h"
#include "search/search_limits.h"
#include "search/search_settings.h"
#include "support/engine_tables.h"
#include "threads/thread_pool.h"
#include "uci/benchmark.h"

namespace {

struct Outcome {
  uint64_t nodes;
  Move move;
  bool operator==(const Outcome&) const = default;
};

// Every benchmark position searched to a fixed depth from an empty table, one after the other.
std::vector<Outcome> searchAll(ThreadPool& engine) {
  constexpr int Depth = 8;
  std::vector<Outcome> outcomes;
  for (const char* fen : benchmarkPositions()) {
    Position position;
    EXPECT_TRUE(position.setFromFen(fen, false)) << fen;
    engine.resources().table().clear();
    SearchLimits limits;
    limits.depth = Depth;
    engine.launchSearch(position, SearchRequest::forRoot(position, limits, SearchSettings()));
    engine.awaitIdle();
    const std::vector<RootMove>& rootMoves = engine.context().root().moves;
    outcomes.push_back({engine.nodesSearched(),
                        rootMoves.empty() ? NoMove : rootMoves[0].line[0]});
  }
  return outcomes;
}

TEST(EngineIndependenceTest, TwoEnginesSearchingAtOnceSearchAsEachAlone) {
  initEngineTables();
  ThreadPool first, second;
  for (ThreadPool* engine : {&first, &second}) {
    engine->init(ThreadSettings());
    engine->resources().table().resize(4);
  }
  // The second engine weighs mobility and its own king differently: its searches are its own.
  WeightPercentages percentages;
  percentages.mobilityMidgame = 60;
  percentages.cowardice = 150;
  second.resources().useWeights(EvaluationWeights(percentages));

  const std::vector<Outcome> alone[2] = {searchAll(first), searchAll(second)};
  ASSERT_EQ(alone[0].size(), benchmarkPositions().size());
  EXPECT_NE(alone[0], alone[1]) << "the weights must make a difference";

  std::vector<Outcome> together[2];
  std::thread a([&] { together[0] = searchAll(first); });
  std::thread b([&] { together[1] = searchAll(second); });
  a.join();
  b.join();

  for (int engine = 0; engine < 2; ++engine) {
    ASSERT_EQ(together[engine].size(), alone[engine].size());
    for (size_t i = 0; i < alone[engine].size(); ++i) {
      EXPECT_EQ(together[engine][i].nodes, alone[engine][i].nodes) << benchmarkPositions()[i];
      EXPECT_EQ(together[engine][i].move, alone[engine][i].move) << benchmarkPositions()[i];
    }
  }
  first.exit();
  second.exit();
}

// With one thread there is nobody to share the work with: both parallel modes are the same
// search, node for node.
TEST(EngineIndependenceTest, OneThreadSearchesAlikeInEitherParallelMode) {
  initEngineTables();
  ThreadPool engine;
  ThreadSettings settings;
  engine.init(settings);
  engine.resources().table().resize(4);
  const std::vector<Outcome> splitPoints = searchAll(engine);
  settings.mode = ParallelMode::SharedTable;
  engine.applyThreadSettings(settings);
  EXPECT_EQ(searchAll(engine), splitPoints);
  engine.exit();
}

}  // namespace
