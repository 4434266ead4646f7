#include "search/tt.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr uint64_t MaxClusterCount = uint64_t(1) << 27;

// Probes land all over the table, so with small pages nearly every one misses the TLB as
// well as the cache. Aligning the array to the large-page size lets the kernel back it with
// 2 MiB pages where it can.
constexpr size_t LargePageSize = size_t(2) << 20;

#if defined(__linux__)

// Writes each page's first byte back unchanged: a write fault makes the page present without
// altering the contents. Runs only while no search does.
void touchEveryPage(void* memory, size_t bytes) {
  constexpr size_t SmallPageSize = 4096;
  volatile unsigned char* bytesOf = static_cast<unsigned char*>(memory);
  for (size_t offset = 0; offset < bytes; offset += SmallPageSize)
    bytesOf[offset] = bytesOf[offset];
}

// The array is a private anonymous mapping of its own. Such memory reads as zero until it is
// first written, and the system zeroes each page only when a search first touches it, so a
// new table of any size is ready at once: nothing here writes the gigabytes up front (which
// also made the system hunt for large pages all at once, sometimes for seconds).
void* obtainZeroedMemory(size_t bytes) {
  // Map one large page more than needed and trim both ends, so that the array starts on a
  // large-page boundary.
  const size_t mapped = bytes + LargePageSize;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + LargePageSize - 1) & ~uintptr_t(LargePageSize - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (const size_t tail = start + mapped - (aligned + bytes); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* memory = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(memory, bytes, MADV_HUGEPAGE);  // only a hint: failure leaves small pages
#endif
  return memory;
}

void releaseMemory(void* memory, size_t bytes) {
  if (memory) munmap(memory, bytes);
}

// Hands the pages back; the mapping stays, and every page reads as zero again when next
// touched. Far cheaper than writing zeros, and a page the last search never reached costs
// nothing at all.
void zeroMemory(void* memory, size_t bytes) {
  if (madvise(memory, bytes, MADV_DONTNEED) != 0) std::memset(memory, 0, bytes);
}

// Has the system back every page without changing what it holds.
void populateMemory(void* memory, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  if (madvise(memory, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
  touchEveryPage(memory, bytes);
}

#else

void* obtainZeroedMemory(size_t bytes) {
  void* memory = ::operator new[](bytes, std::align_val_t(LargePageSize), std::nothrow);
  if (memory) std::memset(memory, 0, bytes);
  return memory;
}

void releaseMemory(void* memory, size_t) {
  ::operator delete[](memory, std::align_val_t(LargePageSize));
}

void zeroMemory(void* memory, size_t bytes) { std::memset(memory, 0, bytes); }

void populateMemory(void*, size_t) {}  // the array was written through when it was made

#endif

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

TranspositionTable::~TranspositionTable() { releaseMemory(clusters_, sizeInBytes()); }

uint64_t TranspositionTable::clusterCountFor(int megabytes) {
  const uint64_t wanted =
      megabytes > 0 ? (uint64_t(megabytes) << 20) / sizeof(TableCluster) : 1;
  uint64_t count = 1;
  while (count * 2 <= wanted && count < MaxClusterCount) count *= 2;
  return count;
}

bool TranspositionTable::resize(int megabytes) {
  const uint64_t count = clusterCountFor(megabytes);
  if (count == clusterCount_) return true;

  // The old array goes first so that the old and the new never need memory at the same time.
  releaseMemory(clusters_, sizeInBytes());
  clusters_ = nullptr;
  clusterCount_ = count;

  // The new array arrives all zero, that is with every entry empty.
  void* memory = obtainZeroedMemory(sizeInBytes());
  if (!memory) {
    clusterCount_ = 0;
    return false;
  }
  clusters_ = static_cast<TableCluster*>(memory);
  return true;
}

void TranspositionTable::clear() {
  // Runs only while no search does; all-zero bits is an empty entry.
  if (clusters_) zeroMemory(clusters_, sizeInBytes());
}

void TranspositionTable::prefault() {
  if (clusters_) populateMemory(clusters_, sizeInBytes());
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
