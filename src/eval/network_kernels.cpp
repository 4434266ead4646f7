// The plain form of the network's loops, which every other form must match, and the choice
// of the fastest form the processor runs.
#include "eval/network_kernels.h"

#include <algorithm>
#include <vector>

#include "eval/network.h"

namespace {

void plainAddAndSubtractRows(const int16_t* base, int16_t* out, const int16_t* const* added,
                             int addedCount, const int16_t* const* removed, int removedCount) {
  // Sixteen values at a time, every row passing over them: a loop of fixed length that the
  // compiler turns into vector instructions of its own where the target has them (with longer
  // blocks GCC interleaves the rows' loops and leaves them scalar). Each step wraps to 16 bits
  // on the conversion back.
  constexpr int Block = 16;
  for (int start = 0; start < HiddenSize; start += Block) {
    int16_t sum[Block];
    for (int j = 0; j < Block; ++j) sum[j] = base[start + j];
    for (int i = 0; i < addedCount; ++i)
      for (int j = 0; j < Block; ++j) sum[j] = int16_t(sum[j] + added[i][start + j]);
    for (int i = 0; i < removedCount; ++i)
      for (int j = 0; j < Block; ++j) sum[j] = int16_t(sum[j] - removed[i][start + j]);
    for (int j = 0; j < Block; ++j) out[start + j] = sum[j];
  }
}

int32_t plainClippedDotProduct(const int16_t* sideToMove, const int16_t* otherSide,
                               const int8_t* weights) {
  int32_t sum = 0;
  for (int j = 0; j < HiddenSize; ++j) {
    sum += std::clamp<int32_t>(sideToMove[j], 0, ActivationLimit) * weights[j];
    sum += std::clamp<int32_t>(otherSide[j], 0, ActivationLimit) * weights[HiddenSize + j];
  }
  return sum;
}

std::vector<const NetworkKernels*> formsThisProcessorRuns() {
  std::vector<const NetworkKernels*> forms = {&PlainNetworkKernels};
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse4.1")) forms.push_back(&Sse41NetworkKernels);
  if (__builtin_cpu_supports("avx2")) forms.push_back(&Avx2NetworkKernels);
  if (__builtin_cpu_supports("avx512bw")) forms.push_back(&Avx512NetworkKernels);
#endif
#if defined(__EMSCRIPTEN__)
  // A WebAssembly module cannot ask its machine: it is compiled with the vector instructions,
  // and a machine without them would not load it at all.
  forms.push_back(&Simd128NetworkKernels);
#endif
  return forms;
}

}  // namespace

const NetworkKernels PlainNetworkKernels = {"plain", plainAddAndSubtractRows,
                                            plainClippedDotProduct};

std::span<const NetworkKernels* const> availableNetworkKernels() {
  static const std::vector<const NetworkKernels*> forms = formsThisProcessorRuns();
  return forms;
}

const NetworkKernels& activeNetworkKernels() {
  // The forms are listed from the slowest to the fastest.
  static const NetworkKernels& fastest = *availableNetworkKernels().back();
  return fastest;
}
