// Placeholder until the search log lands: nothing is written.
#include "uci/search_log.h"

void logSearchHeader(const Position&, const SearchLimits&) {}
void logIteration(Position&, int, Value, int64_t, const Move*) {}
void logSearchFooter(Position&, int64_t, const Move*) {}
