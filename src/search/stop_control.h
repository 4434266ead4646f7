// When a search stops thinking and when it may answer. One object decides both for the running
// search, fed by every party that has a say: the command loop ("stop", "quit", "ponderhit", and a
// new search that needs the threads), the timer and the node limit (a limit is reached), and the
// deepening loop (its time rules, and a root fail-low that wants more time).
//
// Two questions, kept apart:
// - Thinking: `stopped()` is polled at every node; once it is up, every search thread unwinds.
// - Answering: the "bestmove" of a ponder search waits for "ponderhit" or "stop", that of an
//   infinite search for "stop", whatever ended the thinking. `awaitRelease` is that wait.
//
// The first iteration always completes: a move that was never searched is no answer, and one
// iteration costs well under a millisecond. A "stop" (or "quit", or the end of input), the timer
// or a node limit that comes while it runs is held back and takes effect the moment it ends.
//
// A ponder search whose time rules say "enough" keeps thinking (the opponent's clock is running,
// not ours) but is marked complete, so that "ponderhit" ends it at once; a root fail-low takes the
// mark back, as the best move is in trouble again.
//
// Locking: `decisionLock` guards the decisions that combine flags (the time rule against
// "ponderhit", the release against the hold). It is a leaf: nothing else is locked while it is
// held, and it is never held while waiting except by the hold's own condition wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class StopControl {
 public:
  // A new search, with the two words of its "go" that make it wait for the interface. Only while
  // no search runs.
  void start(bool ponder, bool infinite);

  // ---- Events ----------------------------------------------------------------------------

  // "stop", "quit", or a command that needs the threads for a search of its own: thinking ends
  // (once the first iteration is complete) and the answer goes out.
  void stop();
  // The opponent played the expected move: the search now runs on our clock. A search already
  // complete stops thinking; an answer held only for this word goes out.
  void ponderhit();
  // A limit that ends the thinking whatever the search's state: the node limit, a fixed move
  // time, the hard time limit, the first-move rule. Held back until the first iteration is
  // complete; the answer still waits for its release. Lock-free: the node limit calls it from
  // inside the search.
  void limitReached() { requestStop(); }
  // The deepening loop has completed its first iteration: a stop held back meanwhile acts now.
  void firstIterationComplete();
  // The deepening loop's time rules find another iteration not worth its time: stop now, or,
  // while pondering, mark the search complete for "ponderhit".
  void timeIsUp();
  // The root failed low: the timer grants the first move more time, and a complete ponder search
  // is no longer complete.
  void rootFailedLow();

  // ---- State -------------------------------------------------------------------------------

  // Every search thread polls this at every node.
  bool stopped() const { return thinkingStopped.load(std::memory_order_relaxed); }
  // Still on the opponent's time: the clock rules do not apply yet.
  bool pondering() const { return ponderActive.load(std::memory_order_relaxed); }
  // Complete, waiting only for "ponderhit" to stop.
  bool completeAtPonderhit() const { return complete.load(std::memory_order_relaxed); }
  bool failedLow() const { return rootFailLow.load(std::memory_order_relaxed); }
  // Waits until the answer is released. The search entry calls it once thinking has ended.
  void awaitRelease();

  // The search entry is writing its "bestmove": nothing is left to wait for but its thread,
  // which parks within moments without anyone's help.
  void answering() { answerGiven.store(true, std::memory_order_release); }
  bool answered() const { return answerGiven.load(std::memory_order_acquire); }

  // The root search tells, at each of its moves, whether it is the first; the timer reads it.
  void searchingFirstRootMove(bool first) {
    firstRootMoveActive.store(first, std::memory_order_relaxed);
  }
  bool onFirstRootMove() const { return firstRootMoveActive.load(std::memory_order_relaxed); }

 private:
  bool releasedLocked() const { return stopCommanded || (!ponderActive && !infiniteSearch); }
  // Stops the thinking now, or as soon as the first iteration is complete. The two sides (a
  // stop request against the iteration's end) each write their own flag and then read the
  // other's, both sequentially consistent, so at least one of them sees both and stops.
  void requestStop() {
    stopRequested.store(true);
    if (firstIterationDone.load()) thinkingStopped.store(true, std::memory_order_relaxed);
  }

  mutable std::mutex decisionLock;
  std::condition_variable releaseChanged;

  std::atomic<bool> thinkingStopped{false};
  std::atomic<bool> ponderActive{false};
  std::atomic<bool> complete{false};
  std::atomic<bool> rootFailLow{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> answerGiven{false};
  std::atomic<bool> firstIterationDone{false};
  std::atomic<bool> firstRootMoveActive{false};
  // Under decisionLock.
  bool infiniteSearch = false;
  bool stopCommanded = false;
};
