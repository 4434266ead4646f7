// The readable search log: with "Use Search Log" on, every search appends a header, one line
// per completed iteration and a footer to the file "Search Log Filename" names.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

class Position;
struct SearchLimits;

// "Searching: " with the FEN, then the clock of the side to move.
void logSearchHeader(const Position& root, const SearchLimits& limits);

// One completed iteration: depth in plies, value, milliseconds since the start, the root
// position's node count and the line in short algebraic notation. The position is left as it
// was.
void logIteration(Position& root, int depth, Value value, int64_t elapsed, const Move* line);

// Nodes, speed, best move and ponder move. The position is left as it was.
void logSearchFooter(Position& root, int64_t elapsed, const Move* line);
