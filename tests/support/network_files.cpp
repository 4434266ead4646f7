/*
 * Writes a network out as file bytes, patches words in such files, and builds networks filled with
 * repeatable pseudo-random values. Filling and writing visit the parts in the same order: feature
 * weights row by row, feature biases, output weights, output bias. Each value takes one draw, so
 * reordering the fill changes the network a given seed yields.
 */
#include "support/network_files.h"

#include "board/random.h"

namespace quenmoor_test {

namespace {

// Low byte first whatever the host's byte order: 0x0102 with a count of 2 appends 02, then 01.
// Bits above the count are dropped.
void appendBytes(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// A value in -range .. range from a 64-bit draw.
int64_t drawn(uint64_t draw, int64_t range) {
  // For range 16 the remainder is 0 to 32, shifted to -16 to 16. A range of 0 gives 0 but still
  // uses up a draw.
  return int64_t(draw % uint64_t(2 * range + 1)) - range;
}

// Fills a network from a source of 64-bit draws, in the file's order.
template <typename Draw>
std::unique_ptr<Network> drawnNetwork(Draw&& next, const NetworkRanges& ranges) {
  auto network = zeroNetwork();
  for (auto& row : network->featureWeights)
    for (int16_t& weight : row) weight = int16_t(drawn(next(), ranges.featureWeight));
  for (int16_t& bias : network->featureBias) bias = int16_t(drawn(next(), ranges.featureBias));
  for (int8_t& weight : network->outputWeights) weight = int8_t(drawn(next(), ranges.outputWeight));
  network->outputBias = int32_t(drawn(next(), ranges.outputBias));
  return network;
}

}  // namespace

std::vector<uint8_t> networkFileBytes(const Network& network, const NetworkHeaderFields& header) {
  std::vector<uint8_t> payload;
  for (const auto& row : network.featureWeights)
    for (int16_t weight : row) appendBytes(payload, uint16_t(weight), 2);
  for (int16_t bias : network.featureBias) appendBytes(payload, uint16_t(bias), 2);
  for (int8_t weight : network.outputWeights) appendBytes(payload, uint8_t(weight), 1);
  appendBytes(payload, uint32_t(network.outputBias), 4);

  // 32-bit FNV-1a: the XOR comes before the multiplication, which wraps modulo 2^32. Only the
  // payload is covered, so altered header fields leave the checksum unchanged.
  uint32_t checksum = 2166136261u;
  for (uint8_t byte : payload) checksum = (checksum ^ byte) * 16777619u;

  // Four magic bytes and eight words put the payload at offset 36, with the checksum at 32. The
  // payload size is the header's claim, not the measured size, so a test can make the two
  // disagree.
  std::vector<uint8_t> bytes(header.magic, header.magic + 4);
  for (uint32_t word : {header.version, header.inputs, header.hidden, header.activationLimit,
                        header.outputWeightScale, header.outputScale, header.payloadBytes,
                        checksum})
    appendBytes(bytes, word, 4);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Starts from the highest byte, so bytes 01 02 00 00 read as 513. All four bytes must lie inside
// the vector, as nothing checks the offset.
uint32_t wordAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[offset + i];
  return value;
}

void setWordAt(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

std::unique_ptr<Network> zeroNetwork() { return std::make_unique<Network>(); }

std::unique_ptr<Network> randomNetwork(uint64_t seed, const NetworkRanges& ranges) {
  // splitmix64: any seed gives a well-mixed sequence.
  auto next = [state = seed]() mutable {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  return drawnNetwork(next, ranges);
}

std::unique_ptr<Network> placeholderNetwork() {
  // Accumulator values stay within a few hundred, mostly inside the clipping range, and the
  // output sum within a few hundred thousand: some centipawns to a few pawns.
  RandomGenerator generator;
  const NetworkRanges ranges{.featureWeight = 16, .featureBias = 64, .outputWeight = 8,
                             .outputBias = 0};
  return drawnNetwork([&generator] { return generator.next(); }, ranges);
}

}  // namespace quenmoor_test
