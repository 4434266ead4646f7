// The engine's one clock: milliseconds of a steady clock, so that an elapsed time is the
// difference of two readings and never jumps when the wall clock is set.
#pragma once

#include <chrono>
#include <cstdint>
#if defined(__EMSCRIPTEN__)
#include <algorithm>
#include <atomic>
#endif

inline int64_t nowMilliseconds() {
  using namespace std::chrono;
  const int64_t reading =
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#if defined(__EMSCRIPTEN__)
  // In WebAssembly each thread is a Web Worker with a clock of its own, which the runtime sets
  // to the first thread's as the worker starts the thread, give or take the time the message
  // took: one thread's reading can come before another thread's earlier one by a few
  // milliseconds, and a search thread's elapsed time since the command thread's start would be
  // negative (the rate divides by it plus one). So the clock never runs back across threads: a
  // thread whose own clock is behind gets the latest reading any thread has seen. What a thread
  // has seen, another sees too once it has heard from that thread.
  static std::atomic<int64_t> latest{0};
  int64_t seen = latest.load(std::memory_order_relaxed);
  while (reading > seen &&
         !latest.compare_exchange_weak(seen, reading, std::memory_order_relaxed)) {
  }
  return std::max(reading, seen);
#else
  return reading;
#endif
}
