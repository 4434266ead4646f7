// The engine's one clock: milliseconds of a steady clock, so that an elapsed time is the
// difference of two readings and never jumps when the wall clock is set.
#pragma once

#include <chrono>
#include <cstdint>

inline int64_t nowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
