// What every fuzz target shares: one engine made as the program makes its own, without running
// its command loop, a failure report that libFuzzer records as a crash (the input is saved),
// and a field-by-field comparison of two positions through the public accessors.
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>

class Position;
class UciSession;

// The engine's streams: its input, which a target fills before it runs the command loop, and
// its standard output. What it writes on its error stream is dropped.
std::stringbuf& fuzzInput();
std::istream& fuzzInputStream();
std::stringbuf& fuzzOutput();

// The engine, made once per process on the first call with the tables, options, threads and a
// small transposition table, in the order of the program's own start-up. "Hash" changes are
// held at a few megabytes so that no input can make the fuzzer allocate gigabytes.
UciSession& fuzzEngine();

// The size the fuzzers give the transposition table, and the most any "Hash" value may ask.
inline constexpr int FuzzHashMegabytes = 4;
// The processor count the option defaults are built for: "Threads" starts at 2.
inline constexpr unsigned FuzzProcessorCount = 2;

// Every option of the engine at its default for FuzzProcessorCount, with the change actions
// the engine attaches at start-up ("Hash" held at FuzzHashMegabytes). No action runs.
void resetOptionsForFuzzing();

// Prints what broke and aborts; libFuzzer then keeps the input as a crash artefact.
[[noreturn]] void fuzzFailure(const std::string& what, const std::string& input);

#define FUZZ_CHECK(condition, input)                                                  \
  do {                                                                                \
    if (!(condition)) fuzzFailure(std::string(__FILE__ ":") + std::to_string(__LINE__) \
                                      + ": " #condition, input);                      \
  } while (0)

// What positionDifference looks at beyond placement, side to move, castling rights,
// en-passant square, keys, material, placement score, checkers, counters and notation.
struct PositionComparison {
  bool castlingRooks = true;  // the rook square and path of every right held
  bool listOrder = true;      // the order of every piece list (a capture undone reorders them)
};

// The first difference between two positions, or an empty text when they agree.
std::string positionDifference(const Position& a, const Position& b,
                               PositionComparison comparison = {});
