// The nodes one search thread has made. Only its own thread counts, so an increment is a plain
// load and store with no locked instruction; other threads read it, relaxed, to sum the pool.
#pragma once

#include <atomic>
#include <cstdint>

class NodeCounter {
 public:
  void count() {
    nodes.store(nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  uint64_t value() const { return nodes.load(std::memory_order_relaxed); }
  // Only while the owning thread does not count.
  void reset() { nodes.store(0, std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> nodes{0};
};
