// The two loops the network spends its time in, in several forms: plain C++ for any
// processor, and vector forms for SSE4.1, AVX2 and AVX-512 (x86-64) and SIMD128
// (WebAssembly). Every form computes exactly the same integers. The fastest form the processor
// runs is chosen once, when the program starts; the processor's name for itself, and the
// engine's, stay as they are.
#pragma once

#include <cstdint>
#include <span>

struct NetworkKernels {
  // The form's name, for diagnostics: "plain", "sse4.1", "avx2", "avx512",
  // "simd128".
  const char* name;

  // One perspective's half of an accumulator, HiddenSize values: out = base + every added row
  // - every removed row, wrapping as 16-bit two's complement arithmetic wraps. `out` may be
  // `base`. Rows are HiddenSize values each; any count from 0 is allowed.
  void (*addAndSubtractRows)(const int16_t* base, int16_t* out, const int16_t* const* added,
                             int addedCount, const int16_t* const* removed, int removedCount);

  // The output layer before its bias: each of the side to move's HiddenSize values, clipped
  // to 0..ActivationLimit, times its weight in weights[0 .. HiddenSize), plus the same for the
  // other side's values and weights[HiddenSize .. 2 * HiddenSize). At most 2 * 256 * 255 * 128
  // in size, well inside 32 bits.
  int32_t (*clippedDotProduct)(const int16_t* sideToMove, const int16_t* otherSide,
                               const int8_t* weights);
};

// The forms this processor runs, the plain one first.
std::span<const NetworkKernels* const> availableNetworkKernels();

// The fastest of them, which the evaluation uses.
const NetworkKernels& activeNetworkKernels();

// The forms themselves. Each vector form is compiled only for its own architecture.
extern const NetworkKernels PlainNetworkKernels;
#if defined(__x86_64__)
extern const NetworkKernels Sse41NetworkKernels;
extern const NetworkKernels Avx2NetworkKernels;
extern const NetworkKernels Avx512NetworkKernels;
#endif
#if defined(__EMSCRIPTEN__)
extern const NetworkKernels Simd128NetworkKernels;
#endif
