#include "search/tt.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

TranspositionTable SharedTable;

namespace {

constexpr uint64_t MaxClusterCount = uint64_t(1) << 27;

// Probes land all over the table, so with small pages nearly every one misses the TLB as
// well as the cache. Aligning the array to the large-page size lets the kernel back it with
// 2 MiB pages where it can.
constexpr size_t LargePageSize = size_t(2) << 20;

void releaseClusters(TableCluster* clusters) {
  ::operator delete[](clusters, std::align_val_t(LargePageSize));
}

void adviseLargePages([[maybe_unused]] void* memory, [[maybe_unused]] size_t bytes) {
#if defined(MADV_HUGEPAGE)
  madvise(memory, bytes, MADV_HUGEPAGE);  // only a hint: failure leaves small pages
#endif
}

}  // namespace

void TableEntry::write(uint32_t keyHigh, Move move, BoundKind bound, uint8_t generation,
                       Value value, Depth depth, Value staticEval, Value staticMargin) {
  relaxedStore(keyHigh_, keyHigh);
  relaxedStore(move_, move);
  relaxedStore(bound_, bound);
  relaxedStore(generation_, generation);
  relaxedStore(value_, value);
  relaxedStore(depth_, depth);
  relaxedStore(staticEval_, staticEval);
  relaxedStore(staticMargin_, staticMargin);
}

TranspositionTable::~TranspositionTable() { releaseClusters(clusters_); }

uint64_t TranspositionTable::clusterCountFor(int megabytes) {
  const uint64_t wanted =
      megabytes > 0 ? (uint64_t(megabytes) << 20) / sizeof(TableCluster) : 1;
  uint64_t count = 1;
  while (count * 2 <= wanted && count < MaxClusterCount) count *= 2;
  return count;
}

void TranspositionTable::resize(int megabytes) {
  const uint64_t count = clusterCountFor(megabytes);
  if (count == clusterCount_) return;

  // The old array goes first so that the old and the new never need memory at the same time.
  releaseClusters(clusters_);
  clusters_ = nullptr;
  clusterCount_ = count;

  const size_t bytes = size_t(count) * sizeof(TableCluster);
  void* memory = ::operator new[](bytes, std::align_val_t(LargePageSize), std::nothrow);
  if (!memory) {
    std::cerr << "Failed to allocate " << megabytes << "MB for transposition table."
              << std::endl;
    std::exit(EXIT_FAILURE);
  }
  adviseLargePages(memory, bytes);
  clusters_ = static_cast<TableCluster*>(memory);
  clear();
}

void TranspositionTable::clear() {
  // Runs only while no search does, so plain writes are safe; all-zero bits is an empty entry.
  if (clusters_) std::memset(static_cast<void*>(clusters_), 0, sizeInBytes());
}

TableEntry* TranspositionTable::probe(Key key) const {
  const uint32_t keyHigh = uint32_t(key >> 32);
  TableEntry* entries = clusterOf(key)->entries;
  for (int i = 0; i < ClusterSize; ++i)
    if (entries[i].keyHigh() == keyHigh) return &entries[i];
  return nullptr;
}

void TranspositionTable::store(Key key, Value value, BoundKind bound, Depth depth, Move move,
                               Value staticEval, Value staticMargin) {
  const uint32_t keyHigh = uint32_t(key >> 32);
  const uint8_t current = generation();
  TableEntry* entries = clusterOf(key)->entries;

  // 1. An empty entry or the key's own entry is written in place. A store without a move
  //    (a fail-low, or an evaluation-only entry) keeps the move an earlier search found.
  for (int i = 0; i < ClusterSize; ++i) {
    TableEntry& entry = entries[i];
    const uint32_t stored = entry.keyHigh();
    if (stored == 0 || stored == keyHigh) {
      const Move kept = move != NoMove ? move : entry.move();
      entry.write(keyHigh, kept, bound, current, value, depth, staticEval, staticMargin);
      return;
    }
  }

  // 2. Otherwise pick a victim. Entries of earlier searches go before those of this one; an
  //    exact entry of an earlier search is protected like a current one; among equally
  //    protected entries the shallower goes, and at equal depth the lower-numbered one.
  TableEntry* victim = &entries[0];
  for (int i = 1; i < ClusterSize; ++i) {
    const TableEntry& entry = entries[i];
    const int candidateIsCurrent = victim->generation() == current ? 2 : 0;
    const int entryIsProtected =
        entry.generation() == current || entry.bound() == ExactBound ? -2 : 0;
    const int entryIsShallower = entry.depth() < victim->depth() ? 1 : 0;
    if (candidateIsCurrent + entryIsProtected + entryIsShallower > 0) victim = &entries[i];
  }

  // 3. The victim takes every field, including a missing move: its old move belonged to
  //    another position.
  victim->write(keyHigh, move, bound, current, value, depth, staticEval, staticMargin);
}
