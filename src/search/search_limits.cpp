#include "search/search_limits.h"

SearchLimits Limits;

SearchLimits& SearchLimits::operator=(const SearchLimits& other) {
  time[White] = other.time[White];
  time[Black] = other.time[Black];
  increment[White] = other.increment[White];
  increment[Black] = other.increment[Black];
  movesToGo = other.movesToGo;
  depth = other.depth;
  nodes = other.nodes;
  moveTime = other.moveTime;
  infinite = other.infinite;
  ponder = other.ponder.load();
  return *this;
}
