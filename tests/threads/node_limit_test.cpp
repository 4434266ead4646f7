// The "nodes" limit holds for the whole pool: however the threads share the work, the search
// stops within a small, fixed distance of the limit, counted over all its threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "board/position.h"
#include "search/search_context.h"
#include "search/search_limits.h"
#include "search/search_settings.h"
#include "support/engine_tables.h"
#include "threads/thread_pool.h"
#include "uci/benchmark.h"

namespace {

// Past the limit a thread makes at most this many of its own nodes before it sums the pool's
// again (the interval between its sums), and then the nodes it makes before the stop reaches
// it: the rest of the quiescence search it is in, and one child per level on the way out.
// Twice the interval is a generous allowance for both.
constexpr uint64_t OvershootPerThread = 2 * 1024;

uint64_t searchWithNodeLimit(ThreadPool& engine, const char* fen, int nodes) {
  Position position;
  EXPECT_TRUE(position.setFromFen(fen, false)) << fen;
  engine.resources().table().clear();
  SearchLimits limits;
  limits.nodes = nodes;
  engine.launchSearch(position, SearchRequest::forRoot(position, limits, SearchSettings()));
  engine.awaitIdle();
  return engine.nodesSearched();
}

TEST(NodeLimitTest, FourThreadsStopWithinABoundedDistanceOfTheLimit) {
  initEngineTables();
  constexpr int Threads = 4;
  constexpr int Limit = 50000;
  ThreadPool engine;
  ThreadSettings settings;
  settings.threads = Threads;
  engine.init(settings);
  engine.resources().table().resize(4);

  const std::span<const char* const> fens = benchmarkPositions();
  for (const ParallelMode mode : {ParallelMode::SplitPoints, ParallelMode::SharedTable}) {
    settings.mode = mode;
    engine.applyThreadSettings(settings);
    for (std::size_t i = 0; i < fens.size(); i += 3) {
      const uint64_t nodes = searchWithNodeLimit(engine, fens[i], Limit);
      EXPECT_GE(nodes, uint64_t(Limit)) << fens[i];
      EXPECT_LE(nodes, Limit + Threads * OvershootPerThread) << fens[i];
    }
  }
  engine.exit();
}

}  // namespace
