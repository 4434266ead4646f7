#include "search/search_context.h"

void SearchContext::forgetPastSearches() {
  currentRequest = SearchRequest();
  root = RootState();
  // The time budget is computed afresh by every search, so nothing of it carries over.
  stop.start(false, false);
  resources.history.clear();
  resources.skillGenerator = RandomGenerator();
  resources.book.reset();
  resources.weights = EvaluationWeights();
}
