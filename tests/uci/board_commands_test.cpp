// The board commands as an interface or a person sees them: the real binary through its pipes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

using quenmoor_test::EngineProcess;

// Starts the engine and consumes its identification line.
void startUp(EngineProcess& engine) {
  ASSERT_TRUE(engine.started());
  ASSERT_TRUE(engine.readLine().has_value());
}

// Every line up to and including the first that starts with `prefix`.
std::vector<std::string> linesThrough(EngineProcess& engine, const std::string& prefix) {
  return engine.readUntil([&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

std::string fenShown(EngineProcess& engine) {
  engine.writeLine("d");
  std::vector<std::string> lines = linesThrough(engine, "Key is: ");
  return lines.size() < 2 ? "" : lines[lines.size() - 2].substr(8);
}

TEST(BoardCommandsTest, PositionSetsTheBoardThatDiagramFlipAndKeyShow) {
  EngineProcess engine;
  startUp(engine);

  engine.writeLine("position startpos moves e2e4 e7e5 g1f3");
  engine.writeLine("d");
  std::vector<std::string> diagram = linesThrough(engine, "Key is: ");
  ASSERT_EQ(diagram.size(), 20u);  // empty line, 17 board lines, the FEN, the key
  EXPECT_EQ(diagram[0], "");
  EXPECT_EQ(diagram[2], "| r | n | b | q | k | b | n | r |");
  EXPECT_EQ(diagram[12], "| . |   | . |   | . | N | . |   |");
  EXPECT_EQ(diagram[18], "Fen is: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  EXPECT_TRUE(std::regex_match(diagram[19], std::regex("Key is: [0-9]+")));

  engine.writeLine("key");
  std::vector<std::string> keys = linesThrough(engine, "pawn key: ");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_TRUE(std::regex_match(keys[0], std::regex("key: [0-9a-f]+")));
  EXPECT_TRUE(std::regex_match(keys[1], std::regex("material key: [0-9a-f]+")));
  // The decimal key of "d" and the hexadecimal one of "key" are the same number.
  EXPECT_EQ(std::stoull(keys[0].substr(5), nullptr, 16), std::stoull(diagram[19].substr(8)));

  // The mirror restarts the fifty-move count and keeps the move number.
  engine.writeLine("flip");
  EXPECT_EQ(fenShown(engine), "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");

  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// The fields after the placement: side to move, castling, en passant and the two counters.
std::string countersOf(const std::string& fen) { return fen.substr(fen.find(' ') + 1); }

// The full-move number of "d" counts on from the set-up position's through the moves played,
// whichever side moved first; "flip" keeps it, for the other side to move.
TEST(BoardCommandsTest, TheMoveNumberCountsTheMovesPlayed) {
  EngineProcess engine;
  startUp(engine);
  const std::string sicilian = "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 2 6";
  const struct {
    std::string position;
    const char* counters;
    const char* flipped;
  } cases[] = {
      {"fen " + sicilian, "w KQkq - 2 6", "b KQkq - 0 6"},
      {"fen " + sicilian + " moves c1e3", "b KQkq - 3 6", "w KQkq - 0 6"},
      {"fen " + sicilian + " moves c1e3 e7e5 d4b5 a7a6", "w KQkq - 0 8", "b KQkq - 0 8"},
      {"fen 4k3/8/8/8/8/8/4P3/4K3 b - - 7 40 moves e8d8 e1d1 d8e8", "w - - 10 42",
       "b - - 0 42"},
      {"startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1", "b kq - 2 5", "w KQ - 0 5"},
  };
  for (const auto& c : cases) {
    engine.writeLine("position " + c.position);
    EXPECT_EQ(countersOf(fenShown(engine)), c.counters) << c.position;
    engine.writeLine("flip");
    EXPECT_EQ(countersOf(fenShown(engine)), c.flipped) << c.position;
  }
  // One text in full: White's sixth move played, Black to move, still at move 6.
  engine.writeLine("position fen " + sicilian + " moves c1e3");
  EXPECT_EQ(fenShown(engine), "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N1B3/PPP2PPP/R2QKB1R b KQkq - 3 6");
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(BoardCommandsTest, RefusedFenKeepsThePositionAndSaysWhy) {
  EngineProcess engine;
  startUp(engine);
  engine.writeLine("position startpos moves d2d4");
  const std::string before = fenShown(engine);

  const struct {
    const char* command;
    const char* reply;
  } refused[] = {
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "info string each side needs exactly one king"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/P w - - 0 1",
       "info string the placement has more than eight ranks"},
      // Read square by square, the empty rank of nine would shift every piece after it.
      {"position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4",
       "info string \"9\" is not a number of empty squares (1 to 8)"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
       "info string the side to move is neither \"w\" nor \"b\""},
      {"position fen 4k3/8/8/8/8/8/8/P3K3 w - - 0 1",
       "info string a pawn stands on the first or last rank"},
      {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
       "info string the side not to move is in check"},
  };
  for (const auto& c : refused) {
    engine.writeLine(c.command);
    engine.writeLine("isready");
    std::vector<std::string> lines = linesThrough(engine, "readyok");
    ASSERT_EQ(lines.size(), 2u) << c.command;
    EXPECT_EQ(lines[0], c.reply) << c.command;
    EXPECT_EQ(fenShown(engine), before) << c.command;
  }

  // The placement alone is accepted, with White to move and nothing else carried over.
  engine.writeLine("position fen r3k2r/8/8/8/8/8/8/R3K2R");
  EXPECT_EQ(fenShown(engine), "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(BoardCommandsTest, MalformedArgumentsAreSurvived) {
  EngineProcess engine;
  startUp(engine);
  const char* lines[] = {
      "position",
      "position fen",
      "position foo bar",
      "position startpos moves e2e4 zz e7e5",  // stops at the bad word
      "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq z9 -7 x moves e1e2",
      "go depth abc wtime -1 binc 99999999999999 searchmoves e2e4 zzzz",
      "go",
      "perft -3",
      "perft zz",
      "flip",
      "eval",
  };
  for (const char* line : lines) engine.writeLine(line);
  engine.writeLine("isready");
  std::vector<std::string> replies = linesThrough(engine, "readyok");
  EXPECT_FALSE(replies.empty());
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(BoardCommandsTest, PerftReportsOnStandardError) {
  EngineProcess engine({"perft", "3"});
  ASSERT_TRUE(engine.started());
  EXPECT_EQ(engine.waitExit(), 0);
  const std::string report = engine.readAllError();
  EXPECT_NE(report.find("\nPosition: 1/1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nPerft 3 leaf nodes: 8902\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nNodes searched  : 8902\n"), std::string::npos) << report;
  // Standard output has the identification line and nothing else.
  const std::string output = engine.readAllOutput();
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

TEST(BoardCommandsTest, PerftWithoutDepthIsUnknownAndEvalEndsWithItsTotal) {
  EngineProcess engine;
  startUp(engine);
  engine.writeLine("perft");
  EXPECT_EQ(engine.readLine().value_or(""), "Unknown command: perft");
  engine.writeLine("eval");
  std::vector<std::string> trace = linesThrough(engine, "Total evaluation: ");
  ASSERT_FALSE(trace.empty()) << "no trace before the time-out";
  EXPECT_EQ(trace.back(), "Total evaluation: 0.12");
  engine.writeLine("isready");  // the trace ends with its total: nothing stands before readyok
  EXPECT_EQ(engine.readLine().value_or("<none>"), "readyok");
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

}  // namespace
