// The engine's 64-bit pseudo-random generator. Every user owns its generator; the fixed seeding
// makes the keys and the magic numbers the same in every run.
#pragma once

#include <cstdint>

class RandomGenerator {
 public:
  RandomGenerator() {
    for (int i = 0; i < 73; ++i) next();
  }

  uint64_t next() {
    uint64_t e = a - rotateLeft(b, 7);
    a = b ^ rotateLeft(c, 13);
    b = c + rotateLeft(d, 37);
    c = d + e;
    d = e + a;
    return d;
  }

 private:
  static constexpr uint64_t rotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  uint64_t a = 0xF1EA5EED;
  uint64_t b = 0xD4E12C77;
  uint64_t c = 0xD4E12C77;
  uint64_t d = 0xD4E12C77;
};
