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
  searchContext.reporter->nothingToSearch(root.inCheck() && MoveList(root).empty());
  searchContext.root.moves.emplace_back(NoMove);
}

// The book's move, brought to the front of the root moves; false when the book has none or
// its move is not among the root moves (for instance one that "searchmoves" left out).
bool playFromBook(std::vector<RootMove>& RootMoves, Position& root, Book& book,
                  const BookSettings& settings) {
  const Move move = book.probe(root, settings.file, settings.bestMoveOnly);
  if (move == NoMove) return false;
  auto found = std::find(RootMoves.begin(), RootMoves.end(), move);
  if (found == RootMoves.end()) return false;
  std::iter_swap(RootMoves.begin(), found);
  return true;
}

}  // namespace

void runSearch(SearchWorker& worker, Position& root) {
  SearchContext& searchContext = *worker.context;
  std::vector<RootMove>& RootMoves = searchContext.root.moves;
  const SearchLimits& limits = searchContext.limits;

  // 1. The book lives from the engine's first search to its end, its file kept open.
  if (!searchContext.book) searchContext.book = std::make_unique<Book>();

  // 2. The root moves: the legal moves in generation order, restricted to "searchmoves" when
  //    it names any.
  const std::vector<Move>& wanted = searchContext.searchMoves;
  RootMoves.clear();
  for (const ScoredMove& move : MoveList(root))
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), move.move) != wanted.end())
      RootMoves.emplace_back(move.move);

  // 3. Settings of this search that the whole tree reads.
  searchContext.rootChess960 = root.isChess960();
  searchContext.rootColor = root.sideToMove();

  // 4. The budget for this move, a fresh table generation, and no history from the last
  //    search.
  const SearchSettings& settings = searchContext.settings;
  searchContext.time.start(limits, root.startPly() + root.pliesSinceNull(), root.sideToMove(),
                           settings.time);
  searchContext.table.nextGeneration();
  searchContext.history.clear();

  // 5. Answer at once when there is nothing to search or the book has a move; otherwise
  //    search, with the helpers and the timer around the search.
  const bool analysing = limits.infinite != 0;
  if (RootMoves.empty()) {
    answerWithoutMoves(searchContext, root);
  } else if (!(settings.book.ownBook && !analysing &&
               playFromBook(RootMoves, root, *searchContext.book, settings.book))) {
    searchContext.multiPV = size_t(settings.multiPV);
    searchContext.skillLevel = settings.skillLevel;
    // A mate search looks for the mate, not for a weaker move.
    searchContext.skillEnabled = searchContext.skillLevel < 20 && limits.mate == 0;
    searchContext.pvLineCount = searchContext.skillEnabled
                                    ? std::max<size_t>(searchContext.multiPV, 4)
                                    : searchContext.multiPV;

    const bool logging = settings.searchLog;
    if (logging) searchContext.reporter->searchStarted(root, limits);

    if (worker.parallel) worker.parallel->startHelpers(searchContext.time.checkInterval(limits));
    iterativeDeepening(worker, root);
    if (worker.parallel) worker.parallel->stopHelpers();

    if (logging)
      searchContext.reporter->searchFinished(root, searchContext.elapsed(),
                                             searchContext.totalNodes(), RootMoves[0].line);
  }

  // 6. A ponder search answers only after "ponderhit" or "stop", an infinite one only after
  //    "stop", whatever ended its thinking (a limit, its time rules, the last depth, nothing to
  //    search, the book): the interface must not get a move before it asked for it.
  searchContext.stop.awaitRelease();

  // 7. Exactly one "bestmove" per search, always with a ponder move, "(none)" when the line
  //    has no second move.
  const RootMove& best = RootMoves[0];
  searchContext.stop.answering();
  searchContext.reporter->bestMove(searchContext, best.line[0], best.line[1]);
}
