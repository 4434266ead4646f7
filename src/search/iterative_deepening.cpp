// Placeholder until iterative deepening lands: the first root move is played unsearched.
#include "search/iterative_deepening.h"

void iterativeDeepening(Position&) {}
Move pickWeakMove() { return NoMove; }
