// What a search has to say, handed to whoever listens: the protocol front end writes it as
// "info" and "bestmove" lines and search-log records; another listener keeps what it needs.
// The search itself writes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "board/types.h"

class Position;
struct SearchLimits;

// One line of an "info" report, as the search has it: the depth its score comes from, the
// score, the window it was searched with (outside it the score is a bound), and its moves.
struct ReportedLine {
  int depth = 0;
  Value score = 0;
  Value alpha = -InfiniteValue;
  Value beta = InfiniteValue;
  std::vector<Move> moves;
};

// What one "info" report says: its lines in order, best first, and the search's figures.
struct InfoReport {
  std::vector<ReportedLine> lines;
  int selectiveDepth = 0;
  uint64_t nodes = 0;
  int64_t elapsed = 0;    // milliseconds since the search started
  bool chess960 = false;  // moves in Chess960 notation
};

class SearchReporter {
 public:
  virtual ~SearchReporter() = default;

  // The root move being searched, once the search has run for a while; `moveNumber` counts
  // from 1 over all lines.
  virtual void currentMove(int depth, Move move, int moveNumber, bool chess960) = 0;
  // An aspiration search's result: the lines shown, as they stand.
  virtual void lines(const InfoReport& report) = 0;
  // The root has no move to search: the side to move is mated, or it is a draw.
  virtual void nothingToSearch(bool mated) = 0;
  // The answer, after any hold: the move to play and the expected reply (NoMove for none).
  virtual void bestMove(Move best, Move ponder, bool chess960) = 0;

  // What a search log records of every search that is searched (not one answered at once or
  // from the book): its start, each completed iteration and its end, with the nodes of all the
  // search's threads so far. Whether a log is kept, and where, is the listener's business. The
  // positions are left as they were.
  virtual void searchStarted(const Position& root, const SearchLimits& limits) = 0;
  virtual void iterationFinished(Position& root, int depth, Value value, int64_t elapsed,
                                 uint64_t nodes, const Move* line) = 0;
  virtual void searchFinished(Position& root, int64_t elapsed, uint64_t nodes,
                              const Move* line) = 0;
};

// Listens to nothing: the reporter of an engine nobody has given one.
class SilentReporter : public SearchReporter {
 public:
  void currentMove(int, Move, int, bool) override {}
  void lines(const InfoReport&) override {}
  void nothingToSearch(bool) override {}
  void bestMove(Move, Move, bool) override {}
  void searchStarted(const Position&, const SearchLimits&) override {}
  void iterationFinished(Position&, int, Value, int64_t, uint64_t, const Move*) override {}
  void searchFinished(Position&, int64_t, uint64_t, const Move*) override {}
};
