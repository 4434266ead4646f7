// Everything one engine's search reads and changes beyond what each thread owns, in three parts
// by lifetime and owner:
// - the request of the running search (search/search_request.h), fixed by its launch and
//   read-only while it runs;
// - the root's state (search/search_state.h), which the main thread's deepening loop writes;
// - the engine's resources, which outlive every search: the transposition table, the
//   evaluation weights, the history, the skill level's generator, the book, and where the
//   search's reports and time come from.
// Beside them, the running search's time budget and stop control, each the one owner of its
// decisions. The thread pool owns a context; every search thread reaches it through its own
// worker, so two engines in one process never share any of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "board/clock.h"
#include "board/random.h"
#include "book/book.h"
#include "eval/network.h"
#include "eval/weights.h"
#include "search/history.h"
#include "search/relaxed_access.h"
#include "search/search_reporter.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/stop_control.h"
#include "search/time_manager.h"
#include "search/tt.h"

// What an engine keeps from search to search. The table is shared by all the engine's threads
// during a search and resized or cleared only between searches; the weights are rebuilt from
// the options between searches; the history is the main thread's tree's, cleared by every
// search; the generator and the book are the main thread's.
struct EngineResources {
  TranspositionTable table;
  EvaluationWeights weights;
  // The network a search under it evaluates with: the one built into the program unless
  // "Network File" loaded another. Replaced only between searches; the threads read it.
  std::shared_ptr<const Network> network = builtInNetwork().network;
  // Written at nearly every node of the main thread's tree (and of every thread's, at split
  // points) while the other threads read the table and the weights beside it at every node:
  // it keeps cache lines of its own.
  alignas(CacheLineSize) HistoryTable history;
  // The skill level's choices; lives as long as the engine, so games differ.
  alignas(CacheLineSize) RandomGenerator skillGenerator;
  // The opening book, made at the first search and kept, its file open, from then on.
  std::unique_ptr<Book> book;

  // Where the search's reports go; silent unless the engine's owner gives another.
  SearchReporter* reporter = &silentReporter;
  SilentReporter silentReporter;
  // The engine's clock in milliseconds, from which every time of a search is measured: the
  // launch, the timer's rules, the deepening loop's time rules and the reports. The
  // engine's owner may hand in another clock.
  std::function<int64_t()> clock = nowMilliseconds;
  // The deepest ply and the nodes of all the engine's search threads in the running search;
  // given by the pool that owns the threads.
  std::function<int()> selectiveDepth = [] { return 0; };
  std::function<uint64_t()> totalNodes = [] { return uint64_t(0); };
};

class SearchContext {
 public:
  // The running search's request. Only its launch sets it, while no search runs, and the
  // engine's clock starts for it then.
  const SearchRequest& request() const { return currentRequest; }
  void beginSearch(SearchRequest request) {
    currentRequest = std::move(request);
    launchTime = resources.clock();
  }

  // Milliseconds since the running search was launched.
  int64_t elapsed() const { return resources.clock() - launchTime; }

  // The root the answer comes from: the main thread's deepening loop writes it, the root node
  // of a split point under that split point's lock.
  RootState root;
  TimeManager time;
  StopControl stop;
  EngineResources resources;

 private:
  SearchRequest currentRequest;
  int64_t launchTime = 0;  // the engine clock's milliseconds
};
