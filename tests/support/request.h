// Changes the request an engine's context holds, as a launch does between searches (its clock
// starting afresh), for tests that drive the search's parts without a launch.
#pragma once

#include <utility>

#include "search/search_context.h"
#include "search/search_request.h"

template <class Change>
void changeRequest(SearchContext& context, Change change) {
  SearchRequest request = context.request();
  change(request);
  context.beginSearch(std::move(request));
}
