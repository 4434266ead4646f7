// The protocol's side of the search's reports: "info" lines, "currmove" lines, "bestmove" and
// the search log's records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "search/search_reporter.h"

// The "info" lines of a report, one per line joined by "\n", without a final line end.
std::string infoText(const InfoReport& report);

class UciReporter : public SearchReporter {
 public:
  // Every protocol text goes to `write`, which an engine points at its output (each text whole
  // under the output lock). No search log is kept until logSearchesTo names its file.
  explicit UciReporter(std::function<void(const std::string&)> write);

  // The search log's file from the next search on, or none: no log. Only while no search runs.
  void logSearchesTo(std::optional<std::string> file) { logFile = std::move(file); }

  void currentMove(int depth, Move move, int moveNumber, bool chess960) override;
  void lines(const InfoReport& report) override;
  void nothingToSearch(bool mated) override;
  void bestMove(Move best, Move ponder, bool chess960) override;
  void searchStarted(const Position& root, const SearchLimits& limits) override;
  void iterationFinished(Position& root, int depth, Value value, int64_t elapsed, uint64_t nodes,
                         const Move* line) override;
  void searchFinished(Position& root, int64_t elapsed, uint64_t nodes, const Move* line) override;

 private:
  std::function<void(const std::string&)> write;
  std::optional<std::string> logFile;
};
