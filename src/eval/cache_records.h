// Storage for the per-thread evaluation caches: an array of records that starts all zero.
// Zeroed memory is asked of the allocator rather than written: large blocks come straight from
// the system, already zero, so a cache costs nothing until its slots are first used.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "board/types.h"

struct ReleaseRecords {
  void operator()(void* records) const { std::free(records); }
};

template <typename Record>
using CacheRecords = std::unique_ptr<Record[], ReleaseRecords>;

// An all-zero record reads as holding key 0, and key 0 lands in slot 0 only; that one slot is
// given a key whose low bits do not point at it, so that every slot's first probe misses.
// Throws std::bad_alloc when the memory cannot be had, as an array new would.
template <typename Record>
CacheRecords<Record> allocateCacheRecords(std::size_t count) {
  static_assert(std::is_trivially_default_constructible_v<Record> &&
                    std::is_trivially_destructible_v<Record>,
                "zeroed memory must be a valid array of records");
  CacheRecords<Record> records(static_cast<Record*>(std::calloc(count, sizeof(Record))));
  if (!records) throw std::bad_alloc();
  records[0].key = ~Key(0);
  return records;
}
