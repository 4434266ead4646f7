// Fields that search threads share without a lock (table entries, history counters) are read
// and written one whole field at a time as relaxed atomics: a racing reader sees either the
// old or the new value of each field, never a torn one, and there is no data race.
#pragma once

#include <atomic>
#include <cstddef>

// The unit of memory that processors keep coherent as a whole. A field one thread writes often
// keeps off the lines of fields other threads read often, so that the writes do not make the
// readers fetch those lines again and again.
inline constexpr std::size_t CacheLineSize = 64;

// Standard libraries without std::atomic_ref (Emscripten's libc++) get the compilers' atomic
// builtins, which GCC and Clang both have and which compile to the same relaxed accesses.
#if defined(__cpp_lib_atomic_ref)

template <typename T>
T relaxedLoad(const T& field) {
  // atomic_ref wants a non-const referent even for loads; the shared fields are never const
  // storage.
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T, typename U>
void relaxedStore(T& field, U value) {
  std::atomic_ref<T>(field).store(T(value), std::memory_order_relaxed);
}

#else

template <typename T>
T relaxedLoad(const T& field) {
  T value;
  __atomic_load(&field, &value, __ATOMIC_RELAXED);
  return value;
}

template <typename T, typename U>
void relaxedStore(T& field, U value) {
  T stored = T(value);
  __atomic_store(&field, &stored, __ATOMIC_RELAXED);
}

#endif
