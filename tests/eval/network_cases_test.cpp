// The built-in network against the trainer: positions the trainer exported with the values its
// own integer inference gives them from the network file, which the engine must give too, so
// that the two never drift apart. Regenerated with every new built-in network by
// tools/train/export_cases.py (see the README's Training a network).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "board/position.h"
#include "eval/network.h"
#include "eval/network_features.h"
#include "support/engine_tables.h"
#include "support/positions.h"

namespace {

class NetworkCasesTest : public quenmoor_test::EngineTablesTest {};

TEST_F(NetworkCasesTest, TheEngineComputesWhatTheTrainerComputes) {
  std::ifstream cases(QUENMOOR_DEFAULT_NETWORK_CASES);
  ASSERT_TRUE(cases) << QUENMOOR_DEFAULT_NETWORK_CASES;
  const Network& network = *builtInNetwork().network;
  int checked = 0;
  for (std::string line; std::getline(cases, line);) {
    const std::size_t separator = line.find(" ; ");
    ASSERT_NE(separator, std::string::npos) << line;
    const std::string fen = line.substr(0, separator);
    const int expected = std::stoi(line.substr(separator + 3));
    const Position position = quenmoor_test::positionFromFen(fen);
    EXPECT_EQ(evaluateFromScratch(network, position), expected) << fen;
    ++checked;
  }
  EXPECT_GE(checked, 50);
}

}  // namespace
