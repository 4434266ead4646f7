#include "uci/uci_reporter.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "movegen/notation.h"
#include "search/iterative_deepening.h"
#include "search/search_context.h"
#include "uci/search_log.h"

std::string infoText(const SearchContext& searchContext, const InfoReport& report) {
  const std::vector<RootMove>& rootMoves = searchContext.root.moves;
  const size_t lineIndex = searchContext.root.lineIndex;
  // Never 0, so that the speed is defined.
  const int64_t time = report.elapsed + 1;
  const uint64_t nodesPerSecond = report.nodes * 1000 / uint64_t(time);
  const size_t shown = std::min(searchContext.multiPV, rootMoves.size());

  std::string text;
  for (size_t i = 0; i < shown; ++i) {
    // Lines up to the current one have been searched in this iteration; the others still
    // show the previous one, which at depth 1 does not exist.
    const bool updated = i <= lineIndex;
    if (!updated && report.depth == 1) continue;

    const RootMove& rootMove = rootMoves[i];
    const int depth = updated ? report.depth : report.previousDepth;
    // Only the line just searched can have fallen out of its window.
    const bool current = i == lineIndex;
    const Value alpha = current ? report.alpha : -InfiniteValue;
    const Value beta = current ? report.beta : InfiniteValue;

    if (!text.empty()) text += '\n';
    text += "info depth " + std::to_string(depth);
    text += " seldepth " + std::to_string(report.selectiveDepth);
    text += " score " + uciScore(updated ? rootMove.score : rootMove.prevScore, alpha, beta);
    text += " nodes " + std::to_string(report.nodes);
    text += " nps " + std::to_string(nodesPerSecond);
    text += " time " + std::to_string(time);
    text += " multipv " + std::to_string(i + 1);
    text += " pv";
    for (int j = 0; j < RootMove::LineCapacity && rootMove.line[j] != NoMove; ++j)
      text += ' ' + uciMove(rootMove.line[j], searchContext.rootChess960);
  }
  return text;
}

UciReporter::UciReporter(std::function<void(const std::string&)> write,
                         OptionRegistry* logOptions)
    : write(std::move(write)), logOptions(logOptions) {}

void UciReporter::currentMove(const SearchContext& search, int depth, Move move,
                              int moveNumber) {
  write("info depth " + std::to_string(depth) + " currmove " +
        uciMove(move, search.rootChess960) + " currmovenumber " + std::to_string(moveNumber));
}

void UciReporter::lines(const SearchContext& search, const InfoReport& report) {
  write(infoText(search, report));
}

void UciReporter::nothingToSearch(bool mated) {
  // "mate 0" for the side to move, or a draw score.
  write("info depth 0 score " +
        uciScore(mated ? -MateValue : DrawValue, -InfiniteValue, InfiniteValue));
}

void UciReporter::bestMove(const SearchContext& search, Move best, Move ponder) {
  // Always with a ponder move, "(none)" when there is none.
  write("bestmove " + uciMove(best, search.rootChess960) + " ponder " +
        uciMove(ponder, search.rootChess960));
}

void UciReporter::searchStarted(const Position& root, const SearchLimits& limits) {
  if (logOptions) logSearchHeader(*logOptions, root, limits);
}

void UciReporter::iterationFinished(Position& root, int depth, Value value, int64_t elapsed,
                                    uint64_t nodes, const Move* line) {
  if (logOptions) logIteration(*logOptions, root, depth, value, elapsed, nodes, line);
}

void UciReporter::searchFinished(Position& root, int64_t elapsed, uint64_t nodes,
                                 const Move* line) {
  if (logOptions) logSearchFooter(*logOptions, root, elapsed, nodes, line);
}
