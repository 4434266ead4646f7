#include "search/search_entry.h"

#include <algorithm>
#include <memory>
#include <string>

#include "book/book.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/search_context.h"
#include "search/iterative_deepening.h"
#include "search/search_limits.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/stop_control.h"
#include "search/search_worker.h"

namespace {

// Nothing to search: a lost position (no legal move while in check) is "mate 0" for the side
// to move, anything else, stalemate or a "searchmoves" list that matches no legal move, is a
// draw score. The one root move left is NoMove, which prints as "(none)".
void answerWithoutMoves(SearchContext& searchContext, const Position& root) {
  searchContext.resources().reporter().nothingToSearch(root.inCheck() && MoveList(root).empty());
  searchContext.root().moves.emplace_back(NoMove);
}

// The book's move, brought to the front of the root moves; false when the book has none or
// its move is not among the root moves (for instance one that "searchmoves" left out).
bool playFromBook(std::vector<RootMove>& rootMoves, Position& root, Book& book,
                  const BookSettings& settings) {
  const Move move = book.probe(root, settings.file, settings.bestMoveOnly);
  if (move == NoMove) return false;
  auto found = std::find(rootMoves.begin(), rootMoves.end(), move);
  if (found == rootMoves.end()) return false;
  std::iter_swap(rootMoves.begin(), found);
  return true;
}

// A helper's deeper result becomes the answer: its move leads the root moves with the helper's
// score and line, and that line is shown last, so that what was shown is what is played.
void adoptAnswer(SearchContext& searchContext, const RootState& better) {
  std::vector<RootMove>& rootMoves = searchContext.root().moves;
  const RootMove& answer = better.completedBest;
  auto found = std::find(rootMoves.begin(), rootMoves.end(), answer.line[0]);
  if (found == rootMoves.end()) return;
  std::rotate(rootMoves.begin(), found, found + 1);
  rootMoves[0] = answer;

  InfoReport shown = reportFigures(searchContext, searchContext.elapsed());
  shown.lines.push_back(reportedLine(answer, better.completedDepth, answer.score));
  searchContext.resources().reporter().lines(shown);
}

}  // namespace

void runSearch(SearchWorker& worker, Position& root, const SearchRequest& request) {
  SearchContext& searchContext = worker.engine();
  std::vector<RootMove>& rootMoves = searchContext.root().moves;
  const SearchLimits& limits = request.limits;
  EngineResources& resources = searchContext.resources();

  // 1. The root moves: the legal moves in generation order, restricted to "searchmoves" when
  //    it names any.
  const std::vector<Move>& wanted = request.searchMoves;
  rootMoves.clear();
  for (const ScoredMove& move : MoveList(root))
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), move.move) != wanted.end())
      rootMoves.emplace_back(move.move);

  // 2. The budget for this move, a fresh table generation, and no history from the last
  //    search.
  const SearchSettings& settings = request.settings;
  searchContext.time().start(limits, root.startPly() + root.pliesSinceNull(), root.sideToMove(),
                             settings.time);
  resources.table().nextGeneration();
  resources.history().clear();

  // 3. Answer at once when there is nothing to search or the book has a move; otherwise
  //    search, with the helpers and the timer around the search.
  const bool analysing = limits.infinite != 0;
  if (rootMoves.empty()) {
    answerWithoutMoves(searchContext, root);
  } else if (!(settings.book.ownBook && !analysing &&
               playFromBook(rootMoves, root, resources.book(), settings.book))) {
    resources.reporter().searchStarted(root, limits);

    SearchHelpers* const helpers = worker.helpers();
    if (helpers) helpers->startHelpers(searchContext.time().checkInterval(limits));
    iterativeDeepening(worker, root);
    if (helpers) helpers->stopHelpers();
    if (const DeepeningHelpers* deepening = worker.deepeningHelpers())
      if (const RootState* better = deepening->betterAnswer())
        adoptAnswer(searchContext, *better);
    resources.reporter().searchFinished(root, searchContext.elapsed(), resources.totalNodes(),
                                        rootMoves[0].line);
  }

  // 4. A ponder search answers only after "ponderhit" or "stop", an infinite one only after
  //    "stop", whatever ended its thinking (a limit, its time rules, the last depth, nothing to
  //    search, the book): the interface must not get a move before it asked for it.
  searchContext.stop().awaitRelease();

  // 5. Exactly one "bestmove" per search, always with a ponder move, "(none)" when the line
  //    has no second move.
  const RootMove& best = rootMoves[0];
  searchContext.stop().answering();
  resources.reporter().bestMove(best.line[0], best.line[1], request.chess960);
}
