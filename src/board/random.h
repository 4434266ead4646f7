// The engine's 64-bit pseudo-random generator. Every user owns its generator; the fixed seeding
// makes the keys and the magic numbers the same in every run.
#pragma once

#include <bit>
#include <cstdint>

class RandomGenerator {
 public:
  RandomGenerator() {
    for (int i = 0; i < 73; ++i) next();
  }

  uint64_t next() {
    uint64_t e = a - std::rotl(b, 7);
    a = b ^ std::rotl(c, 13);
    b = c + std::rotl(d, 37);
    c = d + e;
    d = e + a;
    return d;
  }

 private:
  uint64_t a = 0xF1EA5EED;
  uint64_t b = 0xD4E12C77;
  uint64_t c = 0xD4E12C77;
  uint64_t d = 0xD4E12C77;
};
