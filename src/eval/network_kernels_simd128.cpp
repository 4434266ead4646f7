// The network's loops in WebAssembly's 128-bit vectors, eight 16-bit values to a register.
// The WebAssembly build compiles this file alone with -msimd128 (networks/network.cmake).
#include "eval/network_kernels.h"

#if defined(__EMSCRIPTEN__)

#if !defined(__wasm_simd128__)
#error "network_kernels_simd128.cpp needs -msimd128"
#endif

#include <wasm_simd128.h>

#include "eval/network.h"

namespace {

constexpr int Lanes = 8;

void addAndSubtractRows(const int16_t* base, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount) {
  // Eight registers at a time stay in registers while every row passes over them.
  constexpr int Registers = 8;
  for (int block = 0; block < HiddenSize; block += Registers * Lanes) {
    v128_t value[Registers];
    for (int r = 0; r < Registers; ++r) value[r] = wasm_v128_load(base + block + r * Lanes);
    for (int i = 0; i < addedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = wasm_i16x8_add(value[r], wasm_v128_load(added[i] + block + r * Lanes));
    for (int i = 0; i < removedCount; ++i)
      for (int r = 0; r < Registers; ++r)
        value[r] = wasm_i16x8_sub(value[r], wasm_v128_load(removed[i] + block + r * Lanes));
    for (int r = 0; r < Registers; ++r) wasm_v128_store(out + block + r * Lanes, value[r]);
  }
}

// Clipped values times their weights, summed in pairs into 32-bit lanes: a pair is at most
// 2 * 255 * 128, so the dot product never overflows.
v128_t clippedProducts(const int16_t* values, const int8_t* weights) {
  const v128_t clipped = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(values), wasm_i16x8_splat(0)),
                                        wasm_i16x8_splat(ActivationLimit));
  return wasm_i32x4_dot_i16x8(clipped, wasm_i16x8_load8x8(weights));
}

int32_t clippedDotProduct(const int16_t* sideToMove, const int16_t* otherSide,
                          const int8_t* weights) {
  v128_t sum = wasm_i32x4_splat(0);
  for (int j = 0; j < HiddenSize; j += Lanes) {
    sum = wasm_i32x4_add(sum, clippedProducts(sideToMove + j, weights + j));
    sum = wasm_i32x4_add(sum, clippedProducts(otherSide + j, weights + HiddenSize + j));
  }
  return wasm_i32x4_extract_lane(sum, 0) + wasm_i32x4_extract_lane(sum, 1)
       + wasm_i32x4_extract_lane(sum, 2) + wasm_i32x4_extract_lane(sum, 3);
}

}  // namespace

const NetworkKernels Simd128NetworkKernels = {"simd128", addAndSubtractRows, clippedDotProduct};

#endif
