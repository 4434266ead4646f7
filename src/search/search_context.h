// Everything one engine's search reads and changes beyond what each thread owns, in three parts
// by lifetime and owner:
// - the request of the running search (search/search_request.h), fixed by its launch and
//   read-only while it runs;
// - the root's state (search/search_state.h), which the main thread's deepening loop writes;
// - the engine's resources, which outlive every search: the transposition table, the
//   evaluation weights and the network, the history, the skill level's generator, the book,
//   and the wiring fixed when the engine is made (where the search's reports go, its clock and
//   its threads' totals).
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

// The sums over all of an engine's search threads that the reports and the node limit need,
// given by whoever owns the threads (the thread pool). An engine without threads of its own
// counts nothing beyond its workers'.
class ThreadTotals {
 public:
  virtual ~ThreadTotals() = default;
  // The deepest PV ply any search thread reached in the running search.
  virtual int selectiveDepth() const = 0;
  // The nodes of the running (or the last) search, over every search thread.
  virtual uint64_t nodesSearched() const = 0;
};

// Where a search's reports, time and thread totals come from: fixed when the engine is made.
// Without an owner's choice the reports go nowhere, time is the system's and the totals are 0.
struct SearchWiring {
  SearchReporter* reporter = nullptr;
  const ThreadTotals* totals = nullptr;
  std::function<int64_t()> clock = nowMilliseconds;
};

// What an engine keeps from search to search. The table is shared by all the engine's threads
// during a search and resized or cleared only between searches; the weights and the network
// are replaced only between searches; the history is the main thread's tree's, cleared by every
// search; the generator and the book are the main thread's.
class EngineResources {
 public:
  EngineResources() : EngineResources(SearchWiring{}) {}
  explicit EngineResources(SearchWiring wiring)
      : reporterInUse(wiring.reporter ? wiring.reporter : &silentReporter),
        totals(wiring.totals),
        clock(std::move(wiring.clock)) {}
  EngineResources(const EngineResources&) = delete;
  EngineResources& operator=(const EngineResources&) = delete;

  TranspositionTable& table() { return transpositionTable; }
  const TranspositionTable& table() const { return transpositionTable; }

  // The evaluation weights the options ask for; replaced only between searches.
  const EvaluationWeights& weights() const { return evaluationWeights; }
  void useWeights(const EvaluationWeights& weights) { evaluationWeights = weights; }

  // The network a search under it evaluates with: the one built into the program unless the
  // engine's owner gave another. Replaced only between searches; the threads read it.
  const Network& network() const { return *networkInUse; }
  void useNetwork(std::shared_ptr<const Network> network) { networkInUse = std::move(network); }

  HistoryTable& history() { return historyTable; }
  // The skill level's choices; lives as long as the engine, so games differ.
  RandomGenerator& skillGenerator() { return generator; }
  // The opening book, made at the first search and kept, its file open, from then on.
  Book& book() {
    if (!openingBook) openingBook = std::make_unique<Book>();
    return *openingBook;
  }

  // Where the search's reports go.
  SearchReporter& reporter() const { return *reporterInUse; }
  // The engine's clock in milliseconds, from which every time of a search is measured: the
  // launch, the timer's rules, the deepening loop's time rules and the reports.
  int64_t now() const { return clock(); }
  // The deepest ply and the nodes of all the engine's search threads in the running search.
  int selectiveDepth() const { return totals ? totals->selectiveDepth() : 0; }
  uint64_t totalNodes() const { return totals ? totals->nodesSearched() : 0; }

  // Back to a new engine's state, for a fuzzer that reuses one engine: no history, the
  // generator from its start, no book, the built-in weights. The table, the network and the
  // wiring stay. Only while no search runs.
  void forgetPastSearches() {
    historyTable.clear();
    generator = RandomGenerator();
    openingBook.reset();
    evaluationWeights = EvaluationWeights();
  }

 private:
  TranspositionTable transpositionTable;
  EvaluationWeights evaluationWeights;
  std::shared_ptr<const Network> networkInUse = builtInNetwork().network;
  // Written at nearly every node of the main thread's tree (and of every thread's, at split
  // points) while the other threads read the table and the weights beside it at every node:
  // it keeps cache lines of its own.
  alignas(CacheLineSize) HistoryTable historyTable;
  alignas(CacheLineSize) RandomGenerator generator;
  std::unique_ptr<Book> openingBook;

  SilentReporter silentReporter;
  SearchReporter* const reporterInUse;
  const ThreadTotals* const totals;
  const std::function<int64_t()> clock;
};

class SearchContext {
 public:
  SearchContext() : SearchContext(SearchWiring{}) {}
  explicit SearchContext(SearchWiring wiring) : engineResources(std::move(wiring)) {}
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;

  // The running search's request. Only its launch sets it, while no search runs, and the
  // engine's clock starts for it then.
  const SearchRequest& request() const { return currentRequest; }
  void beginSearch(SearchRequest request) {
    currentRequest = std::move(request);
    launchTime = engineResources.now();
  }

  // Milliseconds since the running search was launched.
  int64_t elapsed() const { return engineResources.now() - launchTime; }

  // The root the answer comes from: the main thread's deepening loop writes it, the root node
  // of a split point under that split point's lock; the others read it once the search is over.
  RootState& root() { return rootState; }
  const RootState& root() const { return rootState; }
  // The running search's time budget and its stop control, each the one owner of its
  // decisions.
  TimeManager& time() { return timeManager; }
  const TimeManager& time() const { return timeManager; }
  StopControl& stop() { return stopControl; }
  const StopControl& stop() const { return stopControl; }
  EngineResources& resources() { return engineResources; }
  const EngineResources& resources() const { return engineResources; }

  // Forgets every search made so far, as a new engine has none: no request or root, the stop
  // control at rest, and the resources' own forgetting. Only while no search runs.
  void forgetPastSearches() {
    currentRequest = SearchRequest();
    rootState = RootState();
    // The time budget is computed afresh by every search, so nothing of it carries over.
    stopControl.start(false, false);
    engineResources.forgetPastSearches();
  }

 private:
  SearchRequest currentRequest;
  int64_t launchTime = 0;  // the engine clock's milliseconds
  RootState rootState;
  TimeManager timeManager;
  StopControl stopControl;
  EngineResources engineResources;
};
