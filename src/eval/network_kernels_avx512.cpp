// The network's loops in AVX-512 (with its 16-bit instructions, AVX512BW), thirty-two 16-bit
// values to a register. Compiled for this instruction set by the attribute on each function, so
// nothing else in the file, nor anything it includes, uses more than the rest of the program
// does: the program chooses this form only on a processor that has it.
#include "eval/network_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "eval/network.h"

#define QUENMOOR_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace {

constexpr int Lanes = 32;

QUENMOOR_AVX512 __m512i load(const int16_t* values) { return _mm512_loadu_si512(values); }

QUENMOOR_AVX512 void addAndSubtractRows(const int16_t* base, int16_t* out,
                                        const int16_t* const* added, int addedCount,
                                        const int16_t* const* removed, int removedCount) {
  // Eight registers at a time stay in registers while every row passes over them.
  constexpr int Registers = 8;
  for (int block = 0; block < HiddenSize; block += Registers * Lanes) {
    __m512i value[Registers];
    for (int r = 0; r < Registers; ++r) value[r] = load(base + block + r * Lanes);
    for (int i = 0; i < addedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = _mm512_add_epi16(value[r], load(added[i] + block + r * Lanes));
    for (int i = 0; i < removedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = _mm512_sub_epi16(value[r], load(removed[i] + block + r * Lanes));
    for (int r = 0; r < Registers; ++r)
      _mm512_storeu_si512(out + block + r * Lanes, value[r]);
  }
}

// Clipped values times their weights, summed in pairs into 32-bit lanes: a pair is at most
// 2 * 255 * 128, so madd never overflows.
QUENMOOR_AVX512 __m512i clippedProducts(const int16_t* values, const int8_t* weights) {
  const __m512i clipped = _mm512_min_epi16(_mm512_max_epi16(load(values), _mm512_setzero_si512()),
                                           _mm512_set1_epi16(ActivationLimit));
  const __m512i wide =
      _mm512_cvtepi8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
  return _mm512_madd_epi16(clipped, wide);
}

QUENMOOR_AVX512 int32_t clippedDotProduct(const int16_t* sideToMove, const int16_t* otherSide,
                                          const int8_t* weights) {
  __m512i sum = _mm512_setzero_si512();
  for (int j = 0; j < HiddenSize; j += Lanes) {
    sum = _mm512_add_epi32(sum, clippedProducts(sideToMove + j, weights + j));
    sum = _mm512_add_epi32(sum, clippedProducts(otherSide + j, weights + HiddenSize + j));
  }
  // The sixteen lanes through memory: the intrinsics that split a 512-bit register in GCC 12
  // trip its uninitialised-value warning.
  alignas(64) int32_t lanes[16];
  _mm512_store_si512(lanes, sum);
  __m256i half = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)),
                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + 8)));
  __m128i quarter = _mm_add_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  quarter = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, _MM_SHUFFLE(1, 0, 3, 2)));
  quarter = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(quarter);
}

}  // namespace

const NetworkKernels Avx512NetworkKernels = {"avx512", addAndSubtractRows, clippedDotProduct};

#endif
