#include "threads/split_point.h"

// No helper threads exist yet: the caller always goes on alone.
template <NodeKind Kind>
Value split(Position&, SearchStackEntry*, Value, Value, Value bestValue, Move&, Depth, Move, int,
            MoveSelector&) {
  return bestValue;
}

template Value split<RootNode>(Position&, SearchStackEntry*, Value, Value, Value, Move&, Depth,
                               Move, int, MoveSelector&);
template Value split<PvNode>(Position&, SearchStackEntry*, Value, Value, Value, Move&, Depth,
                             Move, int, MoveSelector&);
template Value split<NonPvNode>(Position&, SearchStackEntry*, Value, Value, Value, Move&, Depth,
                                Move, int, MoveSelector&);
