// The network's loops in SSE4.1, eight 16-bit values to a register. Compiled for this
// instruction set by the attribute on each function, so nothing else in the file, nor anything
// it includes, uses more than the rest of the program does.
#include "eval/network_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "eval/network.h"

#define QUENMOOR_SSE41 __attribute__((target("sse4.1")))

namespace {

constexpr int Lanes = 8;

QUENMOOR_SSE41 __m128i load(const int16_t* values) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
}

QUENMOOR_SSE41 void addAndSubtractRows(const int16_t* base, int16_t* out,
                                       const int16_t* const* added, int addedCount,
                                       const int16_t* const* removed, int removedCount) {
  // Eight registers at a time stay in registers while every row passes over them.
  constexpr int Registers = 8;
  for (int block = 0; block < HiddenSize; block += Registers * Lanes) {
    __m128i value[Registers];
    for (int r = 0; r < Registers; ++r) value[r] = load(base + block + r * Lanes);
    for (int i = 0; i < addedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = _mm_add_epi16(value[r], load(added[i] + block + r * Lanes));
    for (int i = 0; i < removedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = _mm_sub_epi16(value[r], load(removed[i] + block + r * Lanes));
    for (int r = 0; r < Registers; ++r)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + block + r * Lanes), value[r]);
  }
}

// Clipped values times their weights, summed in pairs into 32-bit lanes: a pair is at most
// 2 * 255 * 128, so madd never overflows.
QUENMOOR_SSE41 __m128i clippedProducts(const int16_t* values, const int8_t* weights) {
  const __m128i clipped = _mm_min_epi16(_mm_max_epi16(load(values), _mm_setzero_si128()),
                                        _mm_set1_epi16(ActivationLimit));
  const __m128i wide =
      _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights)));
  return _mm_madd_epi16(clipped, wide);
}

QUENMOOR_SSE41 int32_t clippedDotProduct(const int16_t* sideToMove, const int16_t* otherSide,
                                         const int8_t* weights) {
  __m128i sum = _mm_setzero_si128();
  for (int j = 0; j < HiddenSize; j += Lanes) {
    sum = _mm_add_epi32(sum, clippedProducts(sideToMove + j, weights + j));
    sum = _mm_add_epi32(sum, clippedProducts(otherSide + j, weights + HiddenSize + j));
  }
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(sum);
}

}  // namespace

const NetworkKernels Sse41NetworkKernels = {"sse4.1", addAndSubtractRows, clippedDotProduct};

#endif
