/*
 * Turns what a search reports into protocol text and search-log records. Progress and result
 * reports are each formatted into one complete string and passed to `write` in a single call, a
 * report of several lines included. The start, iteration and finish reports go to the search log's
 * functions instead, and do nothing while `logFile` is empty.
 */
#include "uci/uci_reporter.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "movegen/notation.h"
#include "uci/search_log.h"

std::string infoText(const InfoReport& report) {
  // At least 1, so that the speed is defined whatever the clock said.
  const int64_t time = std::max<int64_t>(report.elapsed + 1, 1);
  // The clock is in milliseconds, hence the factor: 1,000,000 nodes with 499 elapsed give a time
  // of 500 and 2,000,000 nodes per second.
  const uint64_t nodesPerSecond = report.nodes * 1000 / uint64_t(time);

  std::string text;
  // Node count, speed, time and selective depth are the whole report's, so they repeat on each
  // line; "multipv" counts from 1. A report without lines gives an empty string.
  for (size_t i = 0; i < report.lines.size(); ++i) {
    const ReportedLine& line = report.lines[i];
    if (!text.empty()) text += '\n';
    text += "info depth " + std::to_string(line.depth);
    text += " seldepth " + std::to_string(report.selectiveDepth);
    text += " score " + uciScore(line.score, line.alpha, line.beta);
    text += " nodes " + std::to_string(report.nodes);
    text += " nps " + std::to_string(nodesPerSecond);
    text += " time " + std::to_string(time);
    text += " multipv " + std::to_string(i + 1);
    text += " pv";
    for (Move move : line.moves) text += ' ' + uciMove(move, report.chess960);
  }
  return text;
}

// In the initializer the outer `write` is the member and the inner one the parameter that hides
// it.
UciReporter::UciReporter(std::function<void(const std::string&)> write)
    : write(std::move(write)) {}

void UciReporter::currentMove(int depth, Move move, int moveNumber, bool chess960) {
  write("info depth " + std::to_string(depth) + " currmove " + uciMove(move, chess960) +
        " currmovenumber " + std::to_string(moveNumber));
}

void UciReporter::lines(const InfoReport& report) { write(infoText(report)); }

void UciReporter::nothingToSearch(bool mated) {
  // "mate 0" for the side to move, or a draw score.
  write("info depth 0 score " +
        uciScore(mated ? -MateValue : DrawValue, -InfiniteValue, InfiniteValue));
}

void UciReporter::bestMove(Move best, Move ponder, bool chess960) {
  // Always with a ponder move, "(none)" when there is none.
  write("bestmove " + uciMove(best, chess960) + " ponder " + uciMove(ponder, chess960));
}

// `logFile` is read without a lock here and in the two methods below, so it must not change during
// a search.
void UciReporter::searchStarted(const Position& root, const SearchLimits& limits) {
  if (logFile) logSearchHeader(*logFile, root, limits);
}

void UciReporter::iterationFinished(Position& root, int depth, Value value, int64_t elapsed,
                                    uint64_t nodes, const Move* line) {
  if (logFile) logIteration(*logFile, root, depth, value, elapsed, nodes, line);
}

void UciReporter::searchFinished(Position& root, int64_t elapsed, uint64_t nodes,
                                 const Move* line) {
  if (logFile) logSearchFooter(*logFile, root, elapsed, nodes, line);
}
