// Networks made for the tests, and network files written from the file layout directly, byte
// by byte, so that reading them checks the engine's reader against a writer of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "eval/network.h"

namespace quenmoor_test {

// The header fields of a network file; the defaults are the engine's format.
struct NetworkHeaderFields {
  char magic[4] = {'Q', 'N', 'E', 'T'};
  uint32_t version = 1;
  uint32_t inputs = 768;
  uint32_t hidden = 256;
  uint32_t activationLimit = 255;
  uint32_t outputWeightScale = 64;
  uint32_t outputScale = 400;
  uint32_t payloadBytes = 394244;
};

// The file of a network: the header, with the payload's own checksum, then the payload.
std::vector<uint8_t> networkFileBytes(const Network& network,
                                      const NetworkHeaderFields& header = {});

// The 32-bit little-endian word at a byte offset of a file, and writing one there.
uint32_t wordAt(const std::vector<uint8_t>& bytes, std::size_t offset);
void setWordAt(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);

// A network of all zeros, to be filled in by hand.
std::unique_ptr<Network> zeroNetwork();

// Every weight and bias drawn at random from the given ranges (inclusive), from a seed.
struct NetworkRanges {
  int featureWeight = 32767;  // -featureWeight .. featureWeight
  int featureBias = 32767;
  int outputWeight = 127;
  int outputBias = 1 << 20;
};
std::unique_ptr<Network> randomNetwork(uint64_t seed, const NetworkRanges& ranges);

// A network of small weights from the engine's own fixed pseudo-random sequence, the same on
// every machine, whose values are a few pawns at most.
std::unique_ptr<Network> placeholderNetwork();

}  // namespace quenmoor_test
