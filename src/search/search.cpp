// Placeholder until the search lands: every node is a draw.
#include "search/search.h"

template <NodeKind Kind>
Value search(Position&, SearchStackEntry*, Value, Value, Depth) {
  return DrawValue;
}

template <bool IsPv>
Value quiescence(Position&, SearchStackEntry*, Value, Value, Depth) {
  return DrawValue;
}

template Value search<RootNode>(Position&, SearchStackEntry*, Value, Value, Depth);
template Value search<PvNode>(Position&, SearchStackEntry*, Value, Value, Depth);
template Value search<NonPvNode>(Position&, SearchStackEntry*, Value, Value, Depth);
template Value quiescence<true>(Position&, SearchStackEntry*, Value, Value, Depth);
template Value quiescence<false>(Position&, SearchStackEntry*, Value, Value, Depth);
