#include "search/tt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <latch>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <cerrno>
#include <sys/mman.h>
#endif

namespace {

constexpr uint64_t MaxClusterCount = uint64_t(1) << 27;

// Probes land all over the table, so with small pages nearly every one misses the TLB as
// well as the cache. Aligning the array to the large-page size lets the kernel back it with
// 2 MiB pages where it can.
constexpr size_t LargePageSize = size_t(2) << 20;
constexpr size_t SmallPageSize = 4096;

// A failed resize falls back no lower than four megabytes, the smallest size "Hash" offers.
constexpr uint64_t SmallestFallbackClusters = (uint64_t(4) << 20) / sizeof(TableCluster);

// Faulting in and zeroing go several times faster on several threads, since the system
// provides and zeroes pages for each thread in parallel: memory that had lain idle took about
// 2 ms a megabyte on one thread, a sixth of that on eight, and little more beyond. A thread
// costs tens of microseconds to start, so one is added for every FillBytesPerThread of the
// array, up to MaxFillThreads and never more than the processors; the default 32 MB table
// already uses eight.
constexpr size_t FillBytesPerThread = size_t(4) << 20;
constexpr unsigned MaxFillThreads = 8;

unsigned fillThreadCount(size_t bytes) {
  const size_t wanted = std::max<size_t>(1, bytes / FillBytesPerThread);
  const size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return unsigned(std::min({wanted, processors, size_t(MaxFillThreads)}));
}

// Runs fillPiece(start, length) over the array cut into one piece per fill thread, each piece
// starting on a large-page boundary so that no large page is split between two threads. The
// calling thread fills the first piece itself, and any piece whose thread the system refuses.
// True when every piece was filled.
template <typename FillPiece>
bool fillInParallel(unsigned char* memory, size_t bytes, FillPiece fillPiece) {
  if (bytes == 0) return true;
  const unsigned threadCount = fillThreadCount(bytes);
  const size_t pieceSize = (bytes / threadCount + LargePageSize - 1) & ~(LargePageSize - 1);
  const unsigned pieceCount = unsigned((bytes + pieceSize - 1) / pieceSize);
  auto fill = [&](unsigned piece) {
    const size_t offset = piece * pieceSize;
    return fillPiece(memory + offset, std::min(pieceSize, bytes - offset));
  };

  // 1. Every thread is made before any piece is filled: while the system provides pages for
  //    one piece it may hold the lock on the process's map that making a thread needs, and the
  //    pieces would then be filled one after the other.
  std::latch allMade(pieceCount);
  std::vector<char> filled(pieceCount, 1);  // one flag per piece, written by its filler only
  std::vector<std::thread> helpers;
  std::vector<unsigned> refused;
  for (unsigned piece = 1; piece < pieceCount; ++piece) {
    try {
      helpers.emplace_back([&, piece] {
        allMade.arrive_and_wait();
        filled[piece] = fill(piece);
      });
    } catch (const std::system_error&) {
      refused.push_back(piece);
      allMade.count_down();
    }
  }
  allMade.arrive_and_wait();

  // 2. The calling thread's own piece, then those no thread could be made for.
  filled[0] = fill(0);
  for (unsigned piece : refused) filled[piece] = fill(piece);
  for (std::thread& helper : helpers) helper.join();
  return std::all_of(filled.begin(), filled.end(), [](char done) { return done != 0; });
}

// Writes each page's first byte back unchanged: a write fault makes the page present without
// altering the contents.
void touchEveryPage(unsigned char* piece, size_t length) {
  volatile unsigned char* bytes = piece;
  for (size_t offset = 0; offset < length; offset += SmallPageSize)
    bytes[offset] = bytes[offset];
}

bool zeroPiece(unsigned char* piece, size_t length) {
  std::memset(piece, 0, length);
  return true;
}

#if defined(__linux__)

// Has the system provide every page of the piece, writable, without changing what it holds.
// False when it has not the memory; the pages it did provide stay.
bool populatePiece(unsigned char* piece, size_t length) {
#if defined(MADV_POPULATE_WRITE)
  if (madvise(piece, length, MADV_POPULATE_WRITE) == 0) return true;
  // A kernel that does not know the advice says EINVAL; then the pages are touched instead,
  // and a shortage shows only as the system's out-of-memory handling.
  if (errno != EINVAL) return false;
#endif
  touchEveryPage(piece, length);
  return true;
}

// The array is a private anonymous mapping of its own, which reads as zero, that is with every
// entry empty. Its pages are provided here, before any search, by several threads at once: left
// to the first touches, the system would find and zero them inside the first searches, taking
// tens of milliseconds out of a search of a few nodes.
void* obtainZeroedMemory(size_t bytes) {
  // 1. Map one large page more than needed and trim both ends, so that the array starts on a
  //    large-page boundary.
  const size_t mapped = bytes + LargePageSize;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + LargePageSize - 1) & ~uintptr_t(LargePageSize - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + ((bytes + SmallPageSize - 1) & ~(SmallPageSize - 1));
  if (end < start + mapped) munmap(reinterpret_cast<void*>(end), start + mapped - end);
  unsigned char* memory = reinterpret_cast<unsigned char*>(aligned);

  // 2. The advice comes before the first fault, so that the faults take large pages.
#if defined(MADV_HUGEPAGE)
  madvise(memory, bytes, MADV_HUGEPAGE);  // only a hint: failure leaves small pages
#endif

  // 3. Fault every page in. A system that maps the memory but cannot provide it has refused
  //    it as surely as a failed map.
  if (!fillInParallel(memory, bytes, populatePiece)) {
    munmap(memory, bytes);
    return nullptr;
  }
  return memory;
}

void releaseMemory(void* memory, size_t bytes) {
  if (memory) munmap(memory, bytes);
}

#else

bool populatePiece(unsigned char* piece, size_t length) {
  touchEveryPage(piece, length);
  return true;
}

void* obtainZeroedMemory(size_t bytes) {
  void* memory = ::operator new[](bytes, std::align_val_t(LargePageSize), std::nothrow);
  if (memory) fillInParallel(static_cast<unsigned char*>(memory), bytes, zeroPiece);
  return memory;
}

void releaseMemory(void* memory, size_t) {
  ::operator delete[](memory, std::align_val_t(LargePageSize));
}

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

void* TableMemory::obtain(size_t bytes) { return obtainZeroedMemory(bytes); }

void TableMemory::release(void* memory, size_t bytes) { releaseMemory(memory, bytes); }

TableMemory& TranspositionTable::systemMemory() {
  static TableMemory memory;
  return memory;
}

TranspositionTable::~TranspositionTable() { memory_->release(clusters_, sizeInBytes()); }

uint64_t TranspositionTable::clusterCountFor(int megabytes) {
  const uint64_t wanted =
      megabytes > 0 ? (uint64_t(megabytes) << 20) / sizeof(TableCluster) : 1;
  uint64_t count = 1;
  while (count * 2 <= wanted && count < MaxClusterCount) count *= 2;
  return count;
}

ResizeOutcome TranspositionTable::resize(int megabytes) {
  const uint64_t wanted = clusterCountFor(megabytes);
  if (wanted == clusterCount_) return ResizeOutcome::AsAsked;
  const uint64_t earlier = clusterCount_;

  // 1. The size asked for. The old array goes first, so that the old and the new never need
  //    memory at the same time.
  if (replaceArray(wanted)) return ResizeOutcome::AsAsked;

  // 2. A first sizing has no earlier table to fall back to.
  const bool hadTable = earlier != 0;
  if (!hadTable) return ResizeOutcome::NoTable;

  // 3. The earlier size, which the engine ran with; failing that, the largest power of two
  //    below both sizes tried.
  if (replaceArray(earlier)) return ResizeOutcome::FellBack;
  for (uint64_t count = std::min(wanted, earlier) / 2; count >= SmallestFallbackClusters;
       count /= 2)
    if (replaceArray(count)) return ResizeOutcome::FellBack;
  return ResizeOutcome::NoTable;
}

bool TranspositionTable::replaceArray(uint64_t count) {
  memory_->release(clusters_, sizeInBytes());
  clusters_ = nullptr;
  clusterCount_ = 0;

  const size_t bytes = size_t(count) * sizeof(TableCluster);
  void* memory = memory_->obtain(bytes);
  if (!memory) return false;
  clusters_ = static_cast<TableCluster*>(memory);
  clusterCount_ = count;
  return true;
}

void TranspositionTable::clear() {
  // Runs only while no search does; all-zero bits is an empty entry. Writing the zeros, rather
  // than handing the pages back, keeps them provided for the next search.
  if (clusters_)
    fillInParallel(reinterpret_cast<unsigned char*>(clusters_), sizeInBytes(), zeroPiece);
}

void TranspositionTable::prefault() {
  // A page that cannot be had now is simply faulted in when first touched.
  if (clusters_)
    fillInParallel(reinterpret_cast<unsigned char*>(clusters_), sizeInBytes(), populatePiece);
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
