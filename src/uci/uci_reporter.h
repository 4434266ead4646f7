// The protocol's side of the search's reports: "info" lines, "currmove" lines, "bestmove" and
// the search log's records.
#pragma once

#include <functional>
#include <string>

#include "search/search_reporter.h"

class OptionRegistry;
struct InfoReport;
struct SearchContext;

// The "info" lines for the first multiPV root moves, one per line joined by "\n", without a
// final line end: lines up to the one being searched with this iteration's depth and score,
// the ones after it with the previous iteration's (skipped at depth 1, which has none).
std::string infoText(const SearchContext& searchContext, const InfoReport& report);

class UciReporter : public SearchReporter {
 public:
  // Every protocol text goes to `write`, which an engine points at its output (each text whole
  // under the output lock); the search log follows the options of `logOptions`, and there is
  // none without them.
  explicit UciReporter(std::function<void(const std::string&)> write,
                       OptionRegistry* logOptions = nullptr);

  void currentMove(const SearchContext& search, int depth, Move move, int moveNumber) override;
  void lines(const SearchContext& search, const InfoReport& report) override;
  void nothingToSearch(bool mated) override;
  void bestMove(const SearchContext& search, Move best, Move ponder) override;
  void searchStarted(const Position& root, const SearchLimits& limits) override;
  void iterationFinished(Position& root, int depth, Value value, int64_t elapsed,
                         uint64_t nodes, const Move* line) override;
  void searchFinished(Position& root, int64_t elapsed, uint64_t nodes,
                      const Move* line) override;

 private:
  std::function<void(const std::string&)> write;
  OptionRegistry* logOptions;
};
