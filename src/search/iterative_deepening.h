// The loop around the root search: deeper by one ply at a time, once per requested line, in
// an aspiration window; reports "info" lines and decides from the time budget whether to go on.
#pragma once

#include "board/types.h"

class Position;

// Runs on the main search thread with a non-empty RootMoves; returns when the search is over,
// leaving the move to play first in RootMoves and its expected reply as line[1].
void iterativeDeepening(Position& rootPosition);

// The skill level's weaker choice among the best lines.
Move pickWeakMove();
