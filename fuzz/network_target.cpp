// Bytes from the fuzzer as a network file, read twice: as they are, and laid over the built-in
// network's file at an offset the first three bytes choose, with the checksum made to match,
// so that headers and weights of any value are read too. Either way the file is refused with a
// reason or read; a network read evaluates positions move by move in every kernel form exactly
// as it does from scratch with the plain form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/network.h"
#include "eval/network_features.h"
#include "eval/network_kernels.h"
#include "fuzz_support.h"
#include "movegen/movegen.h"
#include "uci/uci.h"

namespace {

// Positions with castling, en passant and promotions (with captures) among their first moves.
const char* const PlayedFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "1n1r1n2/PPPk1PPP/8/8/8/8/pppK1ppp/1N1R1N2 w - - 0 1",
};

void checkResult(const NetworkLoad& load, const std::string& input) {
  FUZZ_CHECK(bool(load) == load.error.empty(), input);
  FUZZ_CHECK(load.error.find('\n') == std::string::npos, input);
}

// The captures, promotions and special moves of each position and two of its quiet moves, and
// after each every form against the plain fresh accumulator.
void checkEvaluations(const Network& network, const std::string& input) {
  for (const char* fen : PlayedFens) {
    Position position;
    position.setFromFen(fen, false);
    Accumulator parent;
    refreshAccumulator(network, position, parent, PlainNetworkKernels);
    int quietMoves = 0;
    for (const ScoredMove& scored : MoveList(position)) {
      if (!position.isCaptureOrPromotion(scored.move) && !isSpecial(scored.move)
          && ++quietMoves > 2)
        continue;
      const FeatureChanges changes = changesOfMove(position, scored.move);
      UndoInfo record;
      position.makeMove(scored.move, record);
      Accumulator fresh;
      refreshAccumulator(network, position, fresh, PlainNetworkKernels);
      const int expected =
          networkOutput(network, fresh, position.sideToMove(), PlainNetworkKernels);
      for (const NetworkKernels* form : availableNetworkKernels()) {
        Accumulator child;
        applyChanges(network, parent, changes, child, *form);
        FUZZ_CHECK(std::memcmp(child.values, fresh.values, sizeof fresh.values) == 0,
                   input + " " + form->name + " after a move of " + fen);
        FUZZ_CHECK(networkOutput(network, child, position.sideToMove(), *form) == expected,
                   input + " " + form->name + " after a move of " + fen);
      }
      position.unmakeMove(scored.move);
    }
  }
}

uint32_t checksumOf(const uint8_t* bytes, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool tablesBuilt = (buildEngineTables(), true);
  (void)tablesBuilt;
  const std::string input(reinterpret_cast<const char*>(data), size);

  checkResult(parseNetwork({data, size}), input);

  if (size < 3) return 0;
  const std::span<const uint8_t> builtIn = builtInNetworkFile();
  std::vector<uint8_t> file(builtIn.begin(), builtIn.end());
  const size_t offset =
      (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) % file.size();
  for (size_t i = 3; i < size && offset + i - 3 < file.size(); ++i) file[offset + i - 3] = data[i];
  if (file.size() >= NetworkHeaderBytes) {
    const uint32_t checksum = checksumOf(file.data() + NetworkHeaderBytes,
                                         file.size() - NetworkHeaderBytes);
    for (int i = 0; i < 4; ++i) file[32 + i] = uint8_t(checksum >> (8 * i));
  }
  const NetworkLoad overlaid = parseNetwork(file);
  checkResult(overlaid, input);
  if (overlaid) checkEvaluations(*overlaid.network, input);
  return 0;
}
