// The protocol's side of the search's reports: "info" lines, "currmove" lines, "bestmove" and
// the search log's records, each line written whole under the output lock.
#pragma once

#include <functional>
#include <string>

#include "search/search_reporter.h"

struct InfoReport;
struct SearchContext;

// The "info" lines for the first multiPV root moves, one per line joined by "\n", without a
// final line end: lines up to the one being searched with this iteration's depth and score,
// the ones after it with the previous iteration's (skipped at depth 1, which has none).
std::string infoText(const SearchContext& searchContext, const InfoReport& report);

class UciReporter : public SearchReporter {
 public:
  // Every protocol line goes to `write`, standard output under the output lock unless a test
  // gives another.
  explicit UciReporter(std::function<void(const std::string&)> write = defaultWrite);

  void currentMove(const SearchContext& search, int depth, Move move, int moveNumber) override;
  void lines(const SearchContext& search, const InfoReport& report) override;
  void nothingToSearch(bool mated) override;
  void bestMove(const SearchContext& search, Move best, Move ponder) override;
  void searchStarted(const Position& root, const SearchLimits& limits) override;
  void iterationFinished(Position& root, int depth, Value value, int64_t elapsed,
                         const Move* line) override;
  void searchFinished(Position& root, int64_t elapsed, const Move* line) override;

 private:
  static void defaultWrite(const std::string& line);

  std::function<void(const std::string&)> write;
};
