// The engine's identification and its text protocol: the command loop that reads standard
// input line by line and dispatches every UCI and console command.
#pragma once

#include <limits>
#include <string>
#include <string_view>

// "Quenmoor", the build stamp, what the build runs on (" 64bit SSE4.2" on x86-64, " wasm32"),
// then the authors: after " by " for the start-up line, on an "id author" line of its own for
// the "uci" reply.
std::string engineInfo(bool forUci);

// The six-digit stamp yymmdd of a compiler date text such as "Sep 14 2012" or "Sep  4 2012".
std::string buildStamp(std::string_view buildDate);

// The whole reply to "uci", from "id name" to "uciok", without the final newline.
std::string uciReply();

// Command-line arguments after the program name, each followed by one blank.
std::string joinArguments(int argc, const char* const argv[]);

// Runs until "quit" or end of input. A non-empty first command line is run as the only
// command, after which the loop returns.
void commandLoop(const std::string& firstCommandLine);

class TranspositionTable;

// Reports a table that cannot be had on standard error and ends the process with status 1.
[[noreturn]] void tableUnavailable(int megabytes);

// The "Hash" change: resizes the table. When that memory cannot be had the table falls back
// (see TranspositionTable::resize), one "info string" line names the size asked for and the
// size kept, and the "Hash" option is set to the size kept. With nothing at all to be had the
// process ends as tableUnavailable says.
void resizeTable(TranspositionTable& table, int megabytes);

// Attaches the change actions of the options that act on the engine at once: "Hash" (the table
// never grows beyond `hashLimitMegabytes`), "Clear Hash", the four thread options and the
// evaluation weights. Each waits until a running search has ended.
void attachOptionActions(int hashLimitMegabytes = std::numeric_limits<int>::max());

// Start-up after the options exist: the attack tables (with the magic search), the hashing keys
// and placement scores, the KPK bitbase, the search tables, the evaluation weights, the timer
// and the search threads, and last the transposition table of `hashMegabytes`, ending the
// process as tableUnavailable says when it cannot be had.
void startEngine(int hashMegabytes);
