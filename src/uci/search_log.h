// The readable search log: with "Use Search Log" on, every search appends a header, one line
// per completed iteration and a footer to the file "Search Log Filename" names.
//
// Each piece is written through a file opened for that piece alone and closed after it, so
// other programs may read the log between writes. Only a path that does not exist yet or names
// a regular file is written; anything else (a FIFO, a terminal, standard output) would block
// the search or mix text into the protocol, and the text is dropped as for a failed open.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

class OptionRegistry;
class Position;
struct SearchLimits;

// The three writes below do nothing while the engine's "Use Search Log" is off; they read it
// and "Search Log Filename" from `options` at every call.

// An empty line, "Searching: " with the FEN, then the limits and the clock of the side to move.
void logSearchHeader(OptionRegistry& options, const Position& root, const SearchLimits& limits);

// One completed iteration: depth in plies, value, milliseconds since the start, the
// search's nodes so far and the line (up to its first NoMove) in short algebraic notation. The
// value and the line are those of the same root move, the first, even when several lines are
// searched. The position is left as it was.
void logIteration(OptionRegistry& options, Position& root, int depth, Value value,
                  int64_t elapsed, uint64_t nodes, const Move* line);

// Nodes, speed, best move and ponder move, with `elapsed` the milliseconds since the search
// started. The position is left as it was.
void logSearchFooter(OptionRegistry& options, Position& root, int64_t elapsed, uint64_t nodes,
                     const Move* line);

// ---- The text of the log's fields ----------------------------------------------------------

// "+0.29", "-1.50" in pawns; "#2" for a mate in two moves, "-#1" for being mated in one.
std::string scoreText(Value v);

// "00:05", "12:34", "1:02:03".
std::string timeText(int64_t milliseconds);

// The node column: a count below a million in 8 columns, else thousands ("K") or millions
// ("M") in 7, and two blanks.
std::string nodeColumn(uint64_t nodes);

// One iteration line without its newline, `nodes` in its node column. A line of moves that
// would pass column 80 goes on under itself, after as many blanks as the columns before it took.
std::string searchLogLine(Position& position, int depth, Value value, int64_t milliseconds,
                          uint64_t nodes, const Move* line);
