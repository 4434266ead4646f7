// The engine behind polyglot, the adaptor through which xboard-protocol programs use it: the
// settings file the project ships, pointed at the built engine, must carry a game both ways,
// every move the engine answers being legal in the game as the test keeps it.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "board/position.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "support/engine_process.h"
#include "support/positions.h"

namespace {

using quenmoor_test::EngineProcess;

// polyglot's path: Debian puts it in /usr/games, which not every PATH has.
std::optional<std::string> findPolyglot() {
  std::string directories = "/usr/games:/usr/local/games";
  if (const char* path = std::getenv("PATH")) directories = std::string(path) + ":" + directories;
  std::istringstream list(directories);
  for (std::string directory; std::getline(list, directory, ':');) {
    std::string candidate = directory + "/polyglot";
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The shipped settings with the engine's folder and command replaced; the rest as shipped.
std::string settingsFor(const std::string& shipped, const std::string& engineDirectory) {
  std::istringstream lines(shipped);
  std::string settings;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("EngineDir", 0) == 0) line = "EngineDir = " + engineDirectory;
    if (line.rfind("EngineCommand", 0) == 0) line = std::string("EngineCommand = ") + QUENMOOR_BINARY;
    settings += line + "\n";
  }
  return settings;
}

bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

class PolyglotTest : public quenmoor_test::OwnedPositionsTest {
 protected:
  // The game so far; the records stay where they are as the game grows.
  Position game = at(StartFen);
  std::deque<UndoInfo> records;

  // Reads up to the engine's next "move" line and plays that move on the game; false (with a
  // failure) when there is none or it is not legal there. polyglot reports what it refuses
  // on lines of its own, none of which may come first.
  bool playEngineMove(EngineProcess& adaptor) {
    std::vector<std::string> lines =
        adaptor.readUntil([](const std::string& line) { return startsWith(line, "move "); });
    if (lines.empty() || !startsWith(lines.back(), "move ")) return false;
    for (const std::string& line : lines) {
      EXPECT_FALSE(startsWith(line, "Illegal move")) << line;
      EXPECT_FALSE(startsWith(line, "Error")) << line;
      EXPECT_FALSE(startsWith(line, "tellusererror")) << line;
    }
    std::string text = lines.back().substr(5);
    Move m = parseMove(game, text);
    EXPECT_NE(m, NoMove) << text << " is not legal in " << game.toFen();
    if (m == NoMove) return false;
    game.makeMove(m, records.emplace_back());
    return true;
  }
};

TEST_F(PolyglotTest, PlaysLegalMovesThroughTheShippedSettings) {
  std::optional<std::string> polyglot = findPolyglot();
  if (!polyglot) GTEST_SKIP() << "polyglot is not installed";
  std::optional<std::string> shipped = quenmoor_test::readFile(QUENMOOR_POLYGLOT_SETTINGS);
  ASSERT_TRUE(shipped.has_value()) << QUENMOOR_POLYGLOT_SETTINGS;

  quenmoor_test::TemporaryDirectory folder;
  std::ofstream(folder.file("quenmoor.ini")) << settingsFor(*shipped, folder.path());
  EngineProcess adaptor({folder.file("quenmoor.ini")}, folder.path(), *polyglot);
  ASSERT_TRUE(adaptor.started());

  // The handshake: polyglot names the engine as the settings do once the engine has answered
  // "uci", and "done=1" says it is ready.
  adaptor.writeLine("xboard");
  adaptor.writeLine("protover 2");
  std::vector<std::string> features =
      adaptor.readUntil([](const std::string& line) { return line == "feature done=1"; });
  EXPECT_NE(std::find(features.begin(), features.end(), "feature myname=\"Quenmoor\""),
            features.end());

  // The engine opens as White on "go", then answers each of the other side's moves, which the
  // test picks from its own list of legal moves.
  adaptor.writeLine("new");
  adaptor.writeLine("sd 4");
  adaptor.writeLine("go");
  ASSERT_TRUE(playEngineMove(adaptor));
  for (int reply = 0; reply < 4; ++reply) {
    MoveList legal(game);
    if (legal.empty()) break;  // the engine has mated
    // A different pick each turn, so that the game is not one piece's shuffle.
    Move m = (legal.begin() + (reply * 7) % legal.size())->move;
    adaptor.writeLine("usermove " + uciMove(m, false));
    game.makeMove(m, records.emplace_back());
    if (MoveList(game).empty()) break;
    ASSERT_TRUE(playEngineMove(adaptor));
  }

  adaptor.writeLine("quit");
  EXPECT_EQ(adaptor.waitExit(), 0);
}

}  // namespace
