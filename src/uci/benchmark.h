// The "bench" and "perft" commands: a fixed or given set of positions run through the search or
// the move-path counter, with the total time, node count and speed. Everything is reported on
// the engine's error stream (the searches themselves answer on standard output as usual).
#pragma once

#include <iosfwd>
#include <span>

class Position;
class UciSession;

// The sixteen built-in positions of the default benchmark, as FEN texts.
std::span<const char* const> benchmarkPositions();

// Runs the benchmark on `session`'s engine with the rest of a "bench" line:
//     [hash megabytes = 128] [threads = 1] [limit = 12] [positions = default] [limit type = depth]
// The positions are "default" (sixteen built-in ones), "current" (the FEN of `current`) or the
// name of a file with one FEN per line; the limit types are "depth", "time" (seconds),
// "nodes" and "perft". A file that cannot be opened is the session's fault to report: the
// program ends with status 1, an engine in a host program runs nothing.
void benchmark(UciSession& session, const Position& current, std::istream& arguments);

// The "perft" command: counts the move paths of the depth given by the next word from
// `current`, through the benchmark. Returns false when there is no depth word, which the
// command loop answers as an unknown command.
bool perftCommand(UciSession& session, const Position& current, std::istream& arguments);
