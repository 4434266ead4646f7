// Everything one engine's search reads and changes beyond what each thread owns: the root moves
// with the line being searched, the settings of the search in progress, its limits, its time
// budget and stop control, its start time, the transposition table, the move history, the
// skill level's generator and the book.
// The thread pool owns one; every search thread reaches it through its own worker, so
// two engines in one process never share any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/clock.h"
#include "board/random.h"
#include "board/types.h"
#include "book/book.h"
#include "eval/weights.h"
#include "search/history.h"
#include "search/search_limits.h"
#include "search/search_reporter.h"
#include "search/search_settings.h"
#include "search/search_state.h"
#include "search/stop_control.h"
#include "search/time_manager.h"
#include "search/tt.h"

struct SearchContext {
  // Written by the main search thread, read by all; the root search of a split point updates
  // root moves under the split point's lock.
  RootState root;                   // the root the answer comes from
  std::size_t pvLineCount = 1;      // lines searched: "MultiPV", at least 4 with a skill
  std::size_t multiPV = 1;          // the "MultiPV" setting: lines beyond it are not shown
  int skillLevel = 20;              // 0..20
  bool skillEnabled = false;        // skillLevel below 20
  bool rootChess960 = false;        // moves are printed in Chess960 form
  int64_t startTime = 0;            // steady-clock milliseconds at the launch of the search
  Color rootColor = White;          // the side to move at the root, for the king-safety weights

  // The engine's transposition table, shared by all its threads.
  TranspositionTable table;
  // The engine's evaluation weights, from its options; rebuilt only between searches.
  EvaluationWeights weights;
  SearchLimits limits;  // of the running search, copied in by its launch
  // The moves "searchmoves" restricts the root to; empty for every legal move.
  std::vector<Move> searchMoves;
  SearchSettings settings;  // of the running search, handed over by its launch
  TimeManager time;
  StopControl stop;
  HistoryTable history;
  // The skill level's choices; lives as long as the engine, so games differ.
  RandomGenerator skillGenerator;
  // The opening book, made at the first search and kept, its file open, from then on.
  std::unique_ptr<Book> book;
  // Where the search's reports go; silent unless the engine's owner gives another.
  SearchReporter* reporter = &silentReporter;
  SilentReporter silentReporter;

  // The deepest ply any of the engine's search threads reached in this search; given by the
  // pool that owns the threads.
  std::function<int()> selectiveDepth = [] { return 0; };
  // The nodes all the engine's search threads made in this search; given by the same pool.
  std::function<uint64_t()> totalNodes = [] { return uint64_t(0); };

  // Back to the state of a new engine: no root moves, default settings, a fresh history and
  // skill generator, no book. Only while no search runs.
  void reset();

  // The engine's clock in milliseconds, from which every time of a search is measured: the
  // launch, the timer's rules, the deepening loop's time rules and the reports. A test may hand
  // in a clock it controls.
  std::function<int64_t()> clock = nowMilliseconds;

  // Milliseconds since the running search was launched.
  int64_t elapsed() const { return clock() - startTime; }
};
