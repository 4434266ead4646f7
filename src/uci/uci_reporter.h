// The protocol's side of the search's reports: "info" lines, "currmove" lines, "bestmove" and
// the search log's records.
#pragma once

#include <functional>
#include <string>

#include "search/search_reporter.h"

// The "info" lines of a report, one per line joined by "\n", without a final line end.
std::string infoText(const InfoReport& report);

class UciReporter : public SearchReporter {
 public:
  // Every protocol text goes to `write`, which an engine points at its output (each text whole
  // under the output lock); the search log goes to the file the search names.
  explicit UciReporter(std::function<void(const std::string&)> write);

  void currentMove(int depth, Move move, int moveNumber, bool chess960) override;
  void lines(const InfoReport& report) override;
  void nothingToSearch(bool mated) override;
  void bestMove(Move best, Move ponder, bool chess960) override;
  void searchStarted(const std::string& logFile, const Position& root,
                     const SearchLimits& limits) override;
  void iterationFinished(const std::string& logFile, Position& root, int depth, Value value,
                         int64_t elapsed, uint64_t nodes, const Move* line) override;
  void searchFinished(const std::string& logFile, Position& root, int64_t elapsed,
                      uint64_t nodes, const Move* line) override;

 private:
  std::function<void(const std::string&)> write;
};
