// Placeholder until the search entry lands.
#include "search/search_entry.h"

void runSearch() {}
