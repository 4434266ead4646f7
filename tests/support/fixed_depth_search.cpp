#include "support/fixed_depth_search.h"

#include <algorithm>
#include <utility>

#include "board/position.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_state.h"
#include "search/search_worker.h"

FixedDepthResult searchToDepth(SearchWorker& worker, Position& position, int plies) {
  SearchStackEntry stack[SearchStackSize] = {};
  stack[0].moveMade = NullMove;

  SearchContext& searchContext = worker.engine();
  worker.startCounting();
  std::vector<RootMove>& rootMoves = searchContext.root().moves;
  rootMoves.clear();
  for (const ScoredMove& legal : MoveList(position)) rootMoves.emplace_back(legal.move);
  searchContext.root().lineIndex = 0;
  searchContext.root().bestMoveChanges = 0;
  // One line at full strength, from now, for this root; the caller's limits stay.
  SearchRequest request = searchContext.request();
  request.settings.multiPV = 1;
  request.settings.skillLevel = 20;
  request.sideToMove = position.sideToMove();
  searchContext.beginSearch(std::move(request));
  searchContext.stop().start(false, false);
  // The thread's selective depth and evaluation gains start afresh, as at the start of every
  // search; the caller decides about the shared history.
  worker.startSearch();

  FixedDepthResult result;
  if (rootMoves.empty()) {
    result.score = position.inCheck() ? matedIn(1) : DrawValue;
    return result;
  }

  for (int depth = 1; depth <= plies && !searchContext.stop().stopped(); ++depth) {
    for (RootMove& rootMove : rootMoves) rootMove.prevScore = rootMove.score;
    search<RootNode>(worker, position, stack + 1, -InfiniteValue, InfiniteValue, depth * OnePly);
    std::stable_sort(rootMoves.begin(), rootMoves.end());
    // A stopped iteration leaves the table as the stop found it.
    if (!searchContext.stop().stopped()) rootMoves[0].writeLineToTable(worker, position);
    searchContext.stop().firstIterationComplete();
  }

  result.score = rootMoves[0].score;
  for (int i = 0; rootMoves[0].line[i] != NoMove; ++i) result.line.push_back(rootMoves[0].line[i]);
  result.nodes = worker.nodes().value();
  return result;
}
