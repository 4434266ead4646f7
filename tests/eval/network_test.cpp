// Network files: a file written from the layout reads back weight for weight, every way of
// being wrong is refused with its reason, files on disk, and the network built into the
// program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eval/network.h"
#include "support/network_files.h"

namespace {

using quenmoor_test::NetworkHeaderFields;
using quenmoor_test::networkFileBytes;
using quenmoor_test::setWordAt;
using quenmoor_test::wordAt;

// Offsets of the header's words.
constexpr std::size_t VersionOffset = 4;
constexpr std::size_t HiddenOffset = 12;
constexpr std::size_t PayloadBytesOffset = 28;
constexpr std::size_t ChecksumOffset = 32;

bool sameWeights(const Network& a, const Network& b) {
  return std::memcmp(a.featureWeights, b.featureWeights, sizeof a.featureWeights) == 0
      && std::memcmp(a.featureBias, b.featureBias, sizeof a.featureBias) == 0
      && std::memcmp(a.outputWeights, b.outputWeights, sizeof a.outputWeights) == 0
      && a.outputBias == b.outputBias;
}

const std::vector<uint8_t>& validFile() {
  static const std::vector<uint8_t> bytes =
      networkFileBytes(*quenmoor_test::randomNetwork(1, {}));
  return bytes;
}

// A file of its own for one test, removed when the test ends.
class ScratchFile {
 public:
  explicit ScratchFile(const std::vector<uint8_t>& bytes)
      : path((std::filesystem::temp_directory_path()
              / ("quenmoor_network_" + std::to_string(counter++) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".qnet"))
                 .string()) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~ScratchFile() { std::remove(path.c_str()); }

  const std::string path;

 private:
  inline static int counter = 0;
};

TEST(NetworkFile, AFileWrittenFromTheLayoutReadsBackWeightForWeight) {
  // Weights over the whole range of their types, so that a sign or a byte order read wrongly
  // shows.
  for (uint64_t seed : {1, 2, 3}) {
    const auto network = quenmoor_test::randomNetwork(
        seed, {.featureWeight = 32768, .featureBias = 32768, .outputWeight = 128,
               .outputBias = 2147483647});
    const std::vector<uint8_t> bytes = networkFileBytes(*network);
    ASSERT_EQ(bytes.size(), NetworkFileBytes);
    const NetworkLoad load = parseNetwork(bytes);
    ASSERT_TRUE(load) << load.error;
    EXPECT_TRUE(load.error.empty());
    EXPECT_TRUE(sameWeights(*load.network, *network)) << "seed " << seed;
    EXPECT_EQ(load.network->checksum, wordAt(bytes, ChecksumOffset));
  }
}

TEST(NetworkFile, ABadFileIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  auto withHeader = [](auto change) {
    NetworkHeaderFields header;
    change(header);
    return networkFileBytes(*quenmoor_test::randomNetwork(1, {}), header);
  };
  auto changed = [](auto change) {
    std::vector<uint8_t> bytes = validFile();
    change(bytes);
    return bytes;
  };
  const std::vector<uint8_t>& valid = validFile();
  const std::vector<Case> cases = {
      {"empty", {}, "truncated: 0 of 394280 bytes"},
      {"the magic's start alone", {'Q', 'N'}, "truncated: 2 of 394280 bytes"},
      {"a short file of other bytes", {'Q', 'X'}, "not a Quenmoor network (bad magic)"},
      {"bad magic", withHeader([](NetworkHeaderFields& h) { h.magic[3] = 'S'; }),
       "not a Quenmoor network (bad magic)"},
      {"the header alone", {valid.begin(), valid.begin() + 36}, "truncated: 36 of 394280 bytes"},
      {"half a header", {valid.begin(), valid.begin() + 20}, "truncated: 20 of 394280 bytes"},
      {"version", withHeader([](NetworkHeaderFields& h) { h.version = 2; }),
       "version 2, this engine reads version 1"},
      {"inputs", withHeader([](NetworkHeaderFields& h) { h.inputs = 704; }),
       "input layer of 704, this engine takes 768"},
      {"hidden", withHeader([](NetworkHeaderFields& h) { h.hidden = 512; }),
       "hidden layer of 512, this engine takes 256"},
      {"activation limit", withHeader([](NetworkHeaderFields& h) { h.activationLimit = 127; }),
       "activation limit of 127, this engine takes 255"},
      {"output weight scale",
       withHeader([](NetworkHeaderFields& h) { h.outputWeightScale = 128; }),
       "output weight scale of 128, this engine takes 64"},
      {"output scale", withHeader([](NetworkHeaderFields& h) { h.outputScale = 600; }),
       "output scale of 600, this engine takes 400"},
      {"payload size", withHeader([](NetworkHeaderFields& h) { h.payloadBytes = 394240; }),
       "payload of 394240 bytes, this engine's network has 394244"},
      {"a thousand bytes", {valid.begin(), valid.begin() + 1000},
       "truncated: 1000 of 394280 bytes"},
      {"one byte short", {valid.begin(), valid.end() - 1}, "truncated: 394279 of 394280 bytes"},
      {"one byte long", changed([](std::vector<uint8_t>& b) { b.push_back(0); }),
       "too long: 394281 bytes, a network has 394280"},
      {"a payload byte changed", changed([](std::vector<uint8_t>& b) { b[200000] ^= 1; }),
       "checksum mismatch"},
      {"the output bias changed", changed([](std::vector<uint8_t>& b) { b.back() ^= 0x80; }),
       "checksum mismatch"},
      {"the checksum changed",
       changed([](std::vector<uint8_t>& b) { setWordAt(b, ChecksumOffset, wordAt(b, 32) + 1); }),
       "checksum mismatch"},
      // The shape is named before the length that follows from it.
      {"a shape of its own, whole",
       changed([](std::vector<uint8_t>& b) {
         setWordAt(b, HiddenOffset, 128);
         setWordAt(b, PayloadBytesOffset, 197380);
         b.resize(36 + 197380);
       }),
       "hidden layer of 128, this engine takes 256"},
      {"version 0 of a truncated file",
       changed([](std::vector<uint8_t>& b) {
         setWordAt(b, VersionOffset, 0);
         b.resize(100);
       }),
       "version 0, this engine reads version 1"},
  };
  for (const Case& c : cases) {
    const NetworkLoad load = parseNetwork(c.bytes);
    EXPECT_FALSE(load) << c.what;
    EXPECT_EQ(load.network, nullptr) << c.what;
    EXPECT_EQ(load.error, c.reason) << c.what;
  }
}

TEST(NetworkFile, EveryChangeToTheHeaderAndEveryShortFileIsRefused) {
  // Each header byte belongs to a field that is checked or to the checksum.
  for (std::size_t offset = 0; offset < NetworkHeaderBytes; ++offset)
    for (uint8_t bit = 1; bit; bit = uint8_t(bit << 1)) {
      std::vector<uint8_t> bytes = validFile();
      bytes[offset] ^= bit;
      EXPECT_FALSE(parseNetwork(bytes)) << "byte " << offset << " bit " << int(bit);
    }
  for (std::size_t size = 0; size < NetworkFileBytes; size += size < 64 ? 1 : 4099)
    EXPECT_FALSE(parseNetwork({validFile().data(), size})) << size << " bytes";
}

TEST(NetworkFile, FilesOnDisk) {
  // Read whole.
  {
    const ScratchFile file(validFile());
    const NetworkLoad load = loadNetwork(file.path);
    ASSERT_TRUE(load) << load.error;
    EXPECT_TRUE(sameWeights(*load.network, *parseNetwork(validFile()).network));
  }
  // Refused for what the file holds, as its bytes would be.
  {
    std::vector<uint8_t> bytes = validFile();
    bytes[100] ^= 4;
    const ScratchFile file(bytes);
    EXPECT_EQ(loadNetwork(file.path).error, "checksum mismatch");
  }
  // Missing, or a folder.
  const std::string missing = "/nonexistent-folder/network.qnet";
  EXPECT_EQ(loadNetwork(missing).error, "cannot open " + missing);
  const std::string folder = std::filesystem::temp_directory_path().string();
  const NetworkLoad fromFolder = loadNetwork(folder);
  EXPECT_FALSE(fromFolder);
  EXPECT_TRUE(fromFolder.error == "cannot open " + folder
              || fromFolder.error == "cannot read " + folder)
      << fromFolder.error;
}

TEST(NetworkFile, AHugeFileIsRefusedWithoutReadingItAll) {
  // A valid header followed by far more than any network: refused once past the read limit.
  std::vector<uint8_t> bytes = validFile();
  bytes.resize(3 << 20, 0x55);
  const ScratchFile file(bytes);
  EXPECT_EQ(loadNetwork(file.path).error, "too long: over 1048576 bytes, a network has 394280");
  // A device with no end, when the system has one: its first bytes already say it is not ours.
  if (std::filesystem::exists("/dev/zero")) {
    EXPECT_EQ(loadNetwork("/dev/zero").error, "not a Quenmoor network (bad magic)");
  }
}

TEST(NetworkFile, TheBuiltInNetworkIsTheFileOfTheSourcesReadOnce) {
  const NetworkLoad& builtIn = builtInNetwork();
  ASSERT_TRUE(builtIn) << builtIn.error;
  // The same object for every caller.
  EXPECT_EQ(&builtInNetwork(), &builtIn);
  EXPECT_EQ(builtInNetwork().network.get(), builtIn.network.get());

  // What the build embedded is the file as it stands, so a changed file was embedded again.
  std::ifstream file(QUENMOOR_DEFAULT_NETWORK, std::ios::binary);
  ASSERT_TRUE(file) << QUENMOOR_DEFAULT_NETWORK;
  const std::vector<uint8_t> onDisk{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
  const std::span<const uint8_t> embedded = builtInNetworkFile();
  ASSERT_EQ(embedded.size(), onDisk.size());
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), onDisk.begin()));
  EXPECT_TRUE(sameWeights(*builtIn.network, *parseNetwork(onDisk).network));
}

}  // namespace
