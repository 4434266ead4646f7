#include "search/stop_control.h"

void StopControl::start(bool ponder, bool infinite) {
  std::lock_guard<std::mutex> guard(decisionLock);
  thinkingStopped = false;
  ponderActive = ponder;
  complete = false;
  rootFailLow = false;
  stopRequested = false;
  answerGiven = false;
  firstIterationDone = false;
  firstRootMoveActive = false;
  infiniteSearch = infinite;
  stopCommanded = false;
}

void StopControl::stop() {
  {
    std::lock_guard<std::mutex> guard(decisionLock);
    requestStop();
    stopCommanded = true;
  }
  releaseChanged.notify_all();
}

void StopControl::firstIterationComplete() {
  firstIterationDone.store(true);
  if (stopRequested.load()) thinkingStopped.store(true, std::memory_order_relaxed);
}

void StopControl::ponderhit() {
  {
    std::lock_guard<std::mutex> guard(decisionLock);
    // Only a ponder search hears the word; a second one changes nothing.
    if (!ponderActive) return;
    ponderActive = false;
    // Decided under the lock the time rule takes, so the word cannot slip between that rule's
    // test of ponderActive and its mark.
    if (complete) requestStop();
    complete = false;
  }
  releaseChanged.notify_all();
}

void StopControl::timeIsUp() {
  std::lock_guard<std::mutex> guard(decisionLock);
  if (ponderActive) complete = true;
  else requestStop();
}

void StopControl::rootFailedLow() {
  std::lock_guard<std::mutex> guard(decisionLock);
  rootFailLow = true;
  complete = false;
}

void StopControl::awaitRelease() {
  std::unique_lock<std::mutex> lock(decisionLock);
  releaseChanged.wait(lock, [this] { return releasedLocked(); });
}
