// The transposition table: one process-wide hash table that remembers, per position, the best
// move found, a bounded search value with its depth, and the static evaluation. Every search
// thread probes and stores without a lock. Each field is read and written on its own as a
// relaxed atomic of its width, so two threads racing on one entry may leave it holding fields
// of two different stores; that is accepted because a key is confirmed by 32 bits only anyway,
// every table move is checked for pseudo-legality before it is played, and values are only
// used through the bound tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "search/relaxed_access.h"

// Two bits: UpperBound says the true value is at most the stored one, LowerBound at least.
// ExactBound has both bits, so it passes both single-bit tests.
enum BoundKind : uint8_t {
  NoBound = 0,
  UpperBound = 1,
  LowerBound = 2,
  ExactBound = UpperBound | LowerBound
};

class TableEntry {
 public:
  uint32_t keyHigh() const { return relaxedLoad(keyHigh_); }
  Move move() const { return Move(relaxedLoad(move_)); }
  BoundKind bound() const { return BoundKind(relaxedLoad(bound_)); }
  uint8_t generation() const { return relaxedLoad(generation_); }
  Value value() const { return relaxedLoad(value_); }
  Depth depth() const { return relaxedLoad(depth_); }
  Value staticEval() const { return relaxedLoad(staticEval_); }
  Value staticMargin() const { return relaxedLoad(staticMargin_); }

  bool hasLowerBound() const { return (bound() & LowerBound) != 0; }
  bool hasUpperBound() const { return (bound() & UpperBound) != 0; }

 private:
  friend class TranspositionTable;

  void write(uint32_t keyHigh, Move move, BoundKind bound, uint8_t generation, Value value,
             Depth depth, Value staticEval, Value staticMargin);
  void setGeneration(uint8_t generation) { relaxedStore(generation_, generation); }

  // The field order gives 16 bytes with no padding, four entries to a cache line.
  uint32_t keyHigh_;
  uint16_t move_;
  uint8_t bound_;
  uint8_t generation_;
  int16_t value_;
  int16_t depth_;
  int16_t staticEval_;
  int16_t staticMargin_;
};

inline constexpr int ClusterSize = 4;

struct alignas(64) TableCluster {
  TableEntry entries[ClusterSize];
};

static_assert(sizeof(TableEntry) == 16, "four entries must fill one cache line");
static_assert(sizeof(TableCluster) == 64, "a cluster is one cache line");

// How a resize ended. When the memory asked for cannot be had, a table that already had an
// array falls back, emptied, to its earlier size if that can be had again, else to the largest
// power of two of clusters, down to four megabytes, that can. A first sizing has nothing to fall
// back to.
enum class ResizeOutcome {
  AsAsked,   // the table has the size asked for
  FellBack,  // the table has a smaller (or its earlier) size: clusterCount() says which
  NoTable,   // nothing could be had: the table has no array, and must not be probed
};

// Where a table's array comes from: the system's memory, all zero with its pages provided,
// unless the table's owner hands the table another source (one that refuses large arrays
// stands for a machine short of memory). A source must outlive the tables that use it.
class TableMemory {
 public:
  virtual ~TableMemory() = default;
  // `bytes` of zeroed memory, aligned for the array, with every page provided; nullptr when
  // that memory cannot be had.
  virtual void* obtain(size_t bytes);
  // Gives back what obtain returned, with the size it was asked for.
  virtual void release(void* memory, size_t bytes);
};

class TranspositionTable {
 public:
  TranspositionTable() = default;
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Sizes the table to the largest power of two of clusters that fits into the megabytes.
  // Keeps the contents when the cluster count does not change; otherwise the new table is
  // empty, and every one of its pages is already provided by the system when this returns, so
  // that no search pays for first touches. Big tables are faulted in by several threads at
  // once. Reports nothing itself: the caller tells the user what the outcome means.
  ResizeOutcome resize(int megabytes);

  // The cluster count resize chooses: the largest power of two of 64-byte clusters within the
  // megabytes, at least one and at most 2^27 (beyond that the index bits would reach the key
  // bits kept in the entries).
  static uint64_t clusterCountFor(int megabytes);

  // Takes the array from `memory` from now on; an array already held stays until the next
  // resize, and is then given back to `memory`, so a source handed over while the table holds
  // one must release as the system's source does (as one deriving from TableMemory does).
  void useMemory(TableMemory& memory) { memory_ = &memory; }

  // Empties every entry; the generation is kept. The array is written with zeros in place
  // (by several threads when it is big), so its pages stay provided.
  void clear();

  // Has the system provide every page of the table that it does not already, without changing
  // the contents. Cheap when all are present, as they are after every resize and clear.
  void prefault();

  // Starts a new search: entries stored from now on outrank those of earlier searches.
  void nextGeneration() {
    generation_.store(uint8_t(generation_.load(std::memory_order_relaxed) + 1),
                      std::memory_order_relaxed);
  }
  uint8_t generation() const { return generation_.load(std::memory_order_relaxed); }

  uint64_t clusterCount() const { return clusterCount_; }
  size_t sizeInBytes() const { return size_t(clusterCount_) * sizeof(TableCluster); }

  // The low bits of the key pick the cluster; the upper 32 bits recognise it inside.
  TableCluster* clusterOf(Key key) const { return clusters_ + (key & (clusterCount_ - 1)); }

  // A hint that the key's cluster will be probed soon; it changes no result, and does nothing
  // before the table is first sized.
  void prefetch(Key key) const {
    // The array is 64-byte aligned, so one line holds the whole cluster.
    if (clusters_) __builtin_prefetch(clusterOf(key));
  }

  // The entry holding the key, or nullptr. An empty entry is not skipped: a key whose upper
  // half is zero matches it and reads back as an entry without bound. Probe and store need a
  // sized table; start-up sizes it before any search.
  TableEntry* probe(Key key) const;

  // Writes one entry; value must already be in table form (see toTableValue).
  void store(Key key, Value value, BoundKind bound, Depth depth, Move move, Value staticEval,
             Value staticMargin);

  // Marks an entry as used by the current search, protecting it from replacement.
  void touch(TableEntry* entry) const { entry->setGeneration(generation()); }

 private:
  // Releases the array, then obtains one of `count` clusters, all zero with its pages
  // provided; false, with no array held, when that memory cannot be had.
  bool replaceArray(uint64_t count);

  TableCluster* clusters_ = nullptr;
  uint64_t clusterCount_ = 0;
  TableMemory* memory_ = &systemMemory();
  static TableMemory& systemMemory();
  std::atomic<uint8_t> generation_{0};
};

// Inside the search a mate value counts plies from the root; in the table it counts plies
// from the entry's own position, so that it stays right wherever the position turns up again.
constexpr Value toTableValue(Value v, int ply) {
  return v >= MateInMaxPlyValue ? v + ply : v <= MatedInMaxPlyValue ? v - ply : v;
}
constexpr Value fromTableValue(Value v, int ply) {
  return v >= MateInMaxPlyValue ? v - ply : v <= MatedInMaxPlyValue ? v + ply : v;
}
