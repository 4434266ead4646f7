#include "search/search_context.h"

void SearchContext::reset() {
  root = RootState();
  pvLineCount = 1;
  multiPV = 1;
  skillLevel = 20;
  skillEnabled = false;
  rootChess960 = false;
  startTime = 0;
  rootColor = White;
  limits = SearchLimits();
  searchMoves.clear();
  settings = SearchSettings();
  // The time budget is computed afresh by every search, so nothing of it carries over.
  stop.start(false, false);
  history.clear();
  skillGenerator = RandomGenerator();
  book.reset();
  weights = EvaluationWeights();
}
