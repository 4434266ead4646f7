// A system short of resources: a thread factory that refuses the thread with a chosen number,
// or every thread, and starts the others as the system's own factory does.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

#include "threads/search_thread.h"

class RefusingThreads : public ThreadFactory {
 public:
  static constexpr std::size_t AllThreads = std::size_t(-1);

  explicit RefusingThreads(std::size_t number = AllThreads) : refusedNumber(number) {}

  std::thread startThread(std::function<void()> loop, std::size_t threadNumber) override {
    const bool refused = refusedNumber == AllThreads || threadNumber == refusedNumber;
    return refused ? std::thread() : ThreadFactory::startThread(std::move(loop), threadNumber);
  }

  std::size_t refusedNumber;
};
