// The learned evaluation's network: its shape and quantisation, the weights of one loaded
// network, and reading a network file, from bytes, from a path, or the one built into the
// program.
//
// A network file is a header of nine little-endian words and the weights after it:
//   char magic[4] = "QNET", u32 version, u32 inputs, u32 hidden, u32 activationLimit,
//   u32 outputWeightScale, u32 outputScale, u32 payloadBytes,
//   u32 checksum (FNV-1a, 32 bits, of the payload);
// then the payload: int16 featureWeights[inputs][hidden] (one feature's row after another),
// int16 featureBias[hidden], int8 outputWeights[2 * hidden] (the side to move's half first)
// and int32 outputBias. Everything in the header must be this engine's own values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The shape and quantisation every network file must declare.
inline constexpr uint32_t NetworkFileVersion = 1;
// Inputs per perspective: a colour relative to the perspective (own, other), six piece types
// and 64 squares.
inline constexpr int NetworkInputs = 768;
// Values per perspective in the first layer, the accumulator.
inline constexpr int HiddenSize = 256;
// The first layer's outputs are clipped to 0..ActivationLimit before the output layer.
inline constexpr int ActivationLimit = 255;
// The output weights are scaled by this, the activation by ActivationLimit: the output sum is
// centipawns times ActivationLimit * OutputWeightScale / OutputScale.
inline constexpr int OutputWeightScale = 64;
inline constexpr int OutputScale = 400;

inline constexpr std::size_t NetworkHeaderBytes = 36;
inline constexpr std::size_t NetworkPayloadBytes =
    sizeof(int16_t) * NetworkInputs * HiddenSize + sizeof(int16_t) * HiddenSize
    + sizeof(int8_t) * 2 * HiddenSize + sizeof(int32_t);
inline constexpr std::size_t NetworkFileBytes = NetworkHeaderBytes + NetworkPayloadBytes;
static_assert(NetworkPayloadBytes == 394244);

// One loaded network, never changed once read. Every row and half the kernels read starts on
// a 64-byte boundary.
struct Network {
  // Row `index` holds what one input adds to each accumulator value.
  alignas(64) int16_t featureWeights[NetworkInputs][HiddenSize];
  alignas(64) int16_t featureBias[HiddenSize];
  // The side to move's half, then the other side's.
  alignas(64) int8_t outputWeights[2 * HiddenSize];
  int32_t outputBias;
  // The checksum of the file it was read from, which tells networks apart.
  uint32_t checksum;
};

// A network read, or the one-line reason it was refused (e.g. "checksum mismatch").
struct NetworkLoad {
  std::shared_ptr<const Network> network;  // null when refused
  std::string error;                       // empty when read

  explicit operator bool() const { return network != nullptr; }
};

// The network in the bytes of a whole network file.
NetworkLoad parseNetwork(std::span<const uint8_t> bytes);

// The network in a file; "cannot open <path>" when it cannot be read.
NetworkLoad loadNetwork(const std::string& path);

// The network built into the program (networks/default.qnet when it was built), read on the
// first call and shared by every caller from then on.
const NetworkLoad& builtInNetwork();

// The bytes of that file as the build embedded them.
std::span<const uint8_t> builtInNetworkFile();
