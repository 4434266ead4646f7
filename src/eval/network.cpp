// Reading network files: the header is checked field by field so that a refusal names what
// is wrong, then the length, then the checksum, and only then are the weights decoded.
#include "eval/network.h"

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char Magic[4] = {'Q', 'N', 'E', 'T'};

// A file is read whole; one much longer than any network is refused unread past this.
constexpr std::size_t ReadLimit = 1 << 20;

uint32_t readWord(std::span<const uint8_t> bytes, std::size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8
       | uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

// FNV-1a over 32 bits.
uint32_t checksumOf(std::span<const uint8_t> bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

std::string truncatedReason(std::size_t size) {
  return "truncated: " + std::to_string(size) + " of " + std::to_string(NetworkFileBytes)
       + " bytes";
}

// Why the header at the start of `bytes` is not one of this engine's networks, or nothing
// when it is. Needs only the header's bytes, which may be all there is.
std::optional<std::string> headerError(std::span<const uint8_t> bytes) {
  // 1. The magic, as far as there are bytes of it: a short file of other bytes is not ours.
  for (std::size_t i = 0; i < sizeof Magic && i < bytes.size(); ++i)
    if (bytes[i] != uint8_t(Magic[i])) return "not a Quenmoor network (bad magic)";
  if (bytes.size() < NetworkHeaderBytes) return truncatedReason(bytes.size());

  // 2. The version, then the shape, each against this engine's own.
  const uint32_t version = readWord(bytes, 4);
  if (version != NetworkFileVersion)
    return "version " + std::to_string(version) + ", this engine reads version "
         + std::to_string(NetworkFileVersion);
  struct Field {
    const char* name;
    uint32_t expected;
  };
  constexpr Field Shape[] = {
      {"input layer of", NetworkInputs},
      {"hidden layer of", HiddenSize},
      {"activation limit of", ActivationLimit},
      {"output weight scale of", OutputWeightScale},
      {"output scale of", OutputScale},
  };
  std::size_t offset = 8;
  for (const Field& field : Shape) {
    const uint32_t value = readWord(bytes, offset);
    if (value != field.expected)
      return std::string(field.name) + " " + std::to_string(value) + ", this engine takes "
           + std::to_string(field.expected);
    offset += 4;
  }

  // 3. The payload's size, which the shape fixes.
  const uint32_t payloadBytes = readWord(bytes, 28);
  if (payloadBytes != NetworkPayloadBytes)
    return "payload of " + std::to_string(payloadBytes) + " bytes, this engine's network has "
         + std::to_string(NetworkPayloadBytes);
  return std::nullopt;
}

NetworkLoad refused(std::string reason) { return NetworkLoad{nullptr, std::move(reason)}; }

// Decodes little-endian values one after another from a payload.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> payload) : payload(payload) {}

  int16_t int16() {
    const uint16_t bits = uint16_t(payload[offset] | payload[offset + 1] << 8);
    offset += 2;
    return int16_t(bits);
  }
  int8_t int8() { return int8_t(payload[offset++]); }
  int32_t int32() {
    const uint32_t bits = readWord(payload, offset);
    offset += 4;
    return int32_t(bits);
  }

 private:
  std::span<const uint8_t> payload;
  std::size_t offset = 0;
};

}  // namespace

NetworkLoad parseNetwork(std::span<const uint8_t> bytes) {
  if (std::optional<std::string> error = headerError(bytes)) return refused(std::move(*error));
  if (bytes.size() < NetworkFileBytes) return refused(truncatedReason(bytes.size()));
  if (bytes.size() > NetworkFileBytes)
    return refused("too long: " + std::to_string(bytes.size()) + " bytes, a network has "
                   + std::to_string(NetworkFileBytes));
  const std::span<const uint8_t> payload = bytes.subspan(NetworkHeaderBytes);
  const uint32_t checksum = readWord(bytes, 32);
  if (checksumOf(payload) != checksum) return refused("checksum mismatch");

  auto network = std::make_unique<Network>();
  PayloadReader reader(payload);
  for (auto& row : network->featureWeights)
    for (int16_t& weight : row) weight = reader.int16();
  for (int16_t& bias : network->featureBias) bias = reader.int16();
  for (int8_t& weight : network->outputWeights) weight = reader.int8();
  network->outputBias = reader.int32();
  network->checksum = checksum;
  return NetworkLoad{std::move(network), {}};
}

NetworkLoad loadNetwork(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return refused("cannot open " + path);

  // Read at most a chunk past the limit: enough to know the file is too long, and a device
  // that never ends (/dev/zero) ends there too.
  constexpr std::size_t ChunkBytes = 1 << 16;
  std::vector<uint8_t> bytes;
  while (file && bytes.size() <= ReadLimit) {
    const std::size_t start = bytes.size();
    bytes.resize(start + ChunkBytes);
    file.read(reinterpret_cast<char*>(bytes.data() + start), std::streamsize(ChunkBytes));
    bytes.resize(start + std::size_t(file.gcount()));
  }
  if (file.bad()) return refused("cannot read " + path);
  if (bytes.size() > ReadLimit) {
    if (std::optional<std::string> error = headerError(bytes)) return refused(std::move(*error));
    return refused("too long: over " + std::to_string(ReadLimit) + " bytes, a network has "
                   + std::to_string(NetworkFileBytes));
  }
  return parseNetwork(bytes);
}

const NetworkLoad& builtInNetwork() {
  static const NetworkLoad network = parseNetwork(builtInNetworkFile());
  return network;
}
