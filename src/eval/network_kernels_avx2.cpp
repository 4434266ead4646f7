// The network's loops in AVX2, sixteen 16-bit values to a register. Compiled for this
// instruction set by the attribute on each function, so nothing else in the file, nor anything
// it includes, uses more than the rest of the program does: the program chooses this form only
// on a processor that has it.
#include "eval/network_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "eval/network.h"

#define QUENMOOR_AVX2 __attribute__((target("avx2")))

namespace {

constexpr int Lanes = 16;

QUENMOOR_AVX2 __m256i load(const int16_t* values) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
}

QUENMOOR_AVX2 void addAndSubtractRows(const int16_t* base, int16_t* out,
                                      const int16_t* const* added, int addedCount,
                                      const int16_t* const* removed, int removedCount) {
  // Eight registers at a time stay in registers while every row passes over them.
  constexpr int Registers = 8;
  for (int block = 0; block < HiddenSize; block += Registers * Lanes) {
    __m256i value[Registers];
    for (int r = 0; r < Registers; ++r) value[r] = load(base + block + r * Lanes);
    for (int i = 0; i < addedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = _mm256_add_epi16(value[r], load(added[i] + block + r * Lanes));
    for (int i = 0; i < removedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = _mm256_sub_epi16(value[r], load(removed[i] + block + r * Lanes));
    for (int r = 0; r < Registers; ++r)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + block + r * Lanes), value[r]);
  }
}

// Clipped values times their weights, summed in pairs into 32-bit lanes: a pair is at most
// 2 * 255 * 128, so madd never overflows.
QUENMOOR_AVX2 __m256i clippedProducts(const int16_t* values, const int8_t* weights) {
  const __m256i clipped = _mm256_min_epi16(_mm256_max_epi16(load(values), _mm256_setzero_si256()),
                                           _mm256_set1_epi16(ActivationLimit));
  const __m256i wide =
      _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
  return _mm256_madd_epi16(clipped, wide);
}

QUENMOOR_AVX2 int32_t clippedDotProduct(const int16_t* sideToMove, const int16_t* otherSide,
                                        const int8_t* weights) {
  __m256i sum = _mm256_setzero_si256();
  for (int j = 0; j < HiddenSize; j += Lanes) {
    sum = _mm256_add_epi32(sum, clippedProducts(sideToMove + j, weights + j));
    sum = _mm256_add_epi32(sum, clippedProducts(otherSide + j, weights + HiddenSize + j));
  }
  __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(half);
}

}  // namespace

const NetworkKernels Avx2NetworkKernels = {"avx2", addAndSubtractRows, clippedDotProduct};

#endif
