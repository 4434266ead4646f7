// A machine short of memory for the transposition table: an array larger than the limit is
// refused, as the system refuses memory it has not; any other comes from the system.
#pragma once

#include <cstddef>

#include "search/tt.h"

class LimitedTableMemory : public TableMemory {
 public:
  explicit LimitedTableMemory(std::size_t limitBytes) : limit(limitBytes) {}

  void* obtain(std::size_t bytes) override {
    return bytes <= limit ? TableMemory::obtain(bytes) : nullptr;
  }

  std::size_t limit;
};
