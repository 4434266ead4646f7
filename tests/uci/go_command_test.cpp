// Searches as an interface drives them: "go" with its limits, "stop", "ponderhit", "quit" and
// "isready" while a search runs, through the real binary. What must hold in every run: each "go"
// is answered by exactly one "bestmove", a ponder or infinite search never answers before it is
// told to, and the engine keeps reading while it searches.
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include "support/engine_process.h"

namespace {

using quenmoor_test::EngineProcess;

bool isBestMove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }
bool isReadyOk(const std::string& line) { return line == "readyok"; }

// How the engines of the running test share their threads' work: every protocol check below
// must hold in both modes. Empty for the engine's default.
std::string parallelMode;

// The engine with its identification line consumed, its threads sharing the search the way the
// running test asks.
class Engine {
 public:
  explicit Engine(const std::vector<std::string>& arguments = {}) : process(arguments) {
    EXPECT_TRUE(process.started());
    std::optional<std::string> first = process.readLine();
    EXPECT_TRUE(first && quenmoor_test::isIdentificationLine(*first));
    if (arguments.empty() && !parallelMode.empty())
      send("setoption name Parallel Search value " + parallelMode);
  }

  void send(const std::string& line) { EXPECT_TRUE(process.writeLine(line)) << line; }

  // Lines up to and including the next "bestmove".
  std::vector<std::string> untilBestMove() { return process.readUntil(isBestMove); }
  std::string bestMove() {
    std::vector<std::string> lines = untilBestMove();
    return lines.empty() ? "" : lines.back();
  }

  // Sends "isready" and returns the lines before its "readyok". The engine answers "isready" at
  // once even while it searches, so this never waits for a search.
  std::vector<std::string> sync() {
    send("isready");
    std::vector<std::string> lines = process.readUntil(isReadyOk);
    if (!lines.empty()) lines.pop_back();
    return lines;
  }

  // Asserts that no "bestmove" came since the last read: the search is still running or held.
  void expectNoBestMoveYet(const std::string& what) {
    for (const std::string& line : sync()) EXPECT_FALSE(isBestMove(line)) << what << ": " << line;
  }

  // Asserts that exactly one "bestmove" answered the last "go": nothing but "info" lines
  // follow it.
  void expectNothingMore(const std::string& what) {
    for (const std::string& line : sync())
      EXPECT_EQ(line.rfind("info ", 0), 0u) << what << ": " << line;
  }

  void quit() {
    send("quit");
    EXPECT_EQ(process.waitExit(), 0);
  }

  EngineProcess process;
};

// The move named by a "bestmove" line, and its ponder move.
std::string moveOf(const std::string& line) {
  return line.size() > 9 ? line.substr(9, line.find(' ', 9) - 9) : "";
}
std::string ponderOf(const std::string& line) {
  const std::string marker = " ponder ";
  const size_t at = line.find(marker);
  return at == std::string::npos ? "" : line.substr(at + marker.size());
}

const std::set<std::string> StartMoves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                          "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                          "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

class GoCommandTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { parallelMode = GetParam(); }
  void TearDown() override { parallelMode.clear(); }
};

INSTANTIATE_TEST_SUITE_P(BothParallelModes, GoCommandTest,
                         ::testing::Values("Split Points", "Shared Table"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[1] == 'p' ? "SplitPoints" : "SharedTable");
                         });

TEST_P(GoCommandTest, EveryLimitEndsInOneLegalBestMove) {
  Engine engine;
  // Hostile clocks included: negative, zero, a zero or negative number of moves to go, values
  // beyond 32 bits. None may stall the engine or produce anything but a move.
  const char* limits[] = {
      "go depth 1",
      "go depth 2",
      "go nodes 1000",
      "go movetime 30",
      "go movetime 1",
      "go nodes -5",
      "go depth -3",
      "go movetime -100",
      "go wtime 1000 btime 1000",
      "go wtime 0 btime 0",
      "go wtime -5 btime -5 winc -5 binc -5",
      "go wtime 500 btime 500 movestogo 0",
      "go wtime 500 btime 500 movestogo -3",
      "go wtime 10 btime 10 movestogo 1",
      "go wtime abc btime 1000",
      "go",
  };
  for (const char* go : limits) {
    engine.send(go);
    const std::string answer = engine.bestMove();
    EXPECT_TRUE(StartMoves.count(moveOf(answer))) << go << ": " << answer;
    engine.expectNothingMore(go);
  }
  engine.quit();
}

TEST_P(GoCommandTest, HugeClocksAreStoppable) {
  Engine engine;
  for (const char* go : {"go wtime 2147483647 btime 2147483647 movestogo 1",
                         "go wtime 99999999999 btime 99999999999 winc 99999999999",
                         "go wtime 2147483647 btime 2147483647 winc 2147483647 binc 2147483647"}) {
    // The search may have ended by itself before the stop arrives: one answer either way.
    engine.send(go);
    engine.send("stop");
    EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove()))) << go;
    engine.expectNothingMore(go);
  }
  engine.quit();
}

TEST_P(GoCommandTest, InfiniteAndPonderSearchesAnswerOnlyWhenTold) {
  struct Case {
    const char* go;
    const char* release;
  };
  // A depth-limited ponder search is finished long before the word comes; it must still wait.
  const Case cases[] = {
      {"go infinite", "stop"},
      {"go ponder", "stop"},
      {"go ponder depth 1", "ponderhit"},
      {"go ponder depth 1", "stop"},
      {"go ponder movetime 20", "ponderhit"},
      {"go ponder wtime 100 btime 100", "ponderhit"},
      {"go infinite depth 1", "stop"},
      {"go infinite ponder depth 1", "stop"},
  };
  Engine engine;
  for (const Case& c : cases) {
    engine.send("position startpos moves e2e4");
    engine.send(c.go);
    engine.expectNoBestMoveYet(c.go);
    // "isready" is answered while the search runs; so are the commands that only look.
    engine.send("d");
    engine.send("key");
    engine.expectNoBestMoveYet(c.go);
    engine.send(c.release);
    const std::string answer = engine.bestMove();
    EXPECT_EQ(answer.rfind("bestmove ", 0), 0u) << c.go;
    EXPECT_NE(moveOf(answer), "(none)") << c.go;
    engine.expectNothingMore(c.go);
  }
  engine.quit();
}

TEST_P(GoCommandTest, PonderhitOfAnInfinitePonderSearchStillWaitsForStop) {
  Engine engine;
  engine.send("go infinite ponder depth 1");
  engine.send("ponderhit");
  engine.expectNoBestMoveYet("after ponderhit");
  engine.send("stop");
  engine.bestMove();
  engine.expectNothingMore("after stop");
  engine.quit();
}

// A ponder search answers only after "ponderhit" or "stop" and an infinite one only after
// "stop", even when a limit of the same "go" ended the thinking long before. The pause gives each
// limit the time to be reached; nothing depends on how long it really took.
TEST_P(GoCommandTest, LimitsEndTheThinkingButTheAnswerWaitsForItsWord) {
  struct Case {
    const char* go;
    const char* release;
  };
  const Case cases[] = {
      {"go ponder wtime 60000 btime 60000 nodes 2000", "ponderhit"},
      {"go ponder wtime 60000 btime 60000 nodes -1", "ponderhit"},
      {"go ponder movetime 50", "ponderhit"},
      {"go ponder nodes 2000", "stop"},
      {"go infinite nodes 3000", "stop"},
      {"go infinite movetime 50", "stop"},
      {"go infinite ponder nodes 3000", "stop"},
  };
  Engine engine;
  for (const Case& c : cases) {
    engine.send(c.go);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.expectNoBestMoveYet(c.go);
    // An infinite search is not released by "ponderhit".
    if (std::string(c.go).find("infinite") != std::string::npos) {
      engine.send("ponderhit");
      engine.expectNoBestMoveYet(std::string(c.go) + " after ponderhit");
    }
    engine.send(c.release);
    EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove()))) << c.go;
    engine.expectNothingMore(c.go);
  }
  engine.quit();
}

TEST_P(GoCommandTest, CommandsThatSearchStopTheRunningSearchFirst) {
  // Whatever bounds the running search, or nothing: the loop must not wait minutes for a deep
  // or long search, and each "go" still gets exactly one answer.
  const char* running[] = {"go infinite", "go ponder", "go depth 60", "go nodes 2000000000",
                           "go wtime 2147483647 btime 2147483647 movestogo 1"};
  struct Interruption {
    const char* command;
    int answers;  // the running search's and the new one's
  };
  const Interruption interruptions[] = {
      {"go depth 1", 2}, {"perft 1", 1}, {"bench 16 1 1 current depth", 2}};
  Engine engine;
  for (const char* go : running) {
    for (const Interruption& interruption : interruptions) {
      const std::string what = std::string(go) + ", then " + interruption.command;
      engine.send(go);
      engine.send(interruption.command);
      for (int i = 0; i < interruption.answers; ++i)
        EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove()))) << what;
      engine.expectNothingMore(what);
    }
  }
  engine.quit();
}

// "position" and "flip" rewrite the loop's records while the search looks back through its own
// copies of them. Under ThreadSanitizer a shared record ends the engine with a non-zero status.
TEST_P(GoCommandTest, PositionAndFlipDuringASearchLeaveItAlone) {
  const std::set<std::string> blackReplies = {
      "a7a6", "a7a5", "b7b6", "b7b5", "c7c6", "c7c5", "d7d6", "d7d5", "e7e6", "e7e5",
      "f7f6", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5", "b8a6", "b8c6", "g8f6", "g8h6"};
  Engine engine;
  engine.send("setoption name Threads value 2");
  engine.send("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3");
  engine.sync();
  engine.send("go infinite");
  // Time for the search to look back through the game's records before they are rewritten.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int round = 0; round < 20; ++round) {
    engine.send("flip");
    engine.send(round % 2 ? "position startpos moves e2e4 e7e5 g1f3 b8c6"
                          : "position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
  }
  engine.send("stop");
  EXPECT_TRUE(blackReplies.count(moveOf(engine.bestMove()))) << "the move of the searched game";
  engine.quit();
}

// With one thread a node limit stops the search at the same node in every run. Here it stops
// the tenth iteration after its first move has been re-scored lower and before another move has
// been searched: that move, last scored at depth 9, must not be played on its old score. Only
// the depth-9 answer, or a move this iteration found better, may be played; at these limits it
// found none.
TEST_P(GoCommandTest, AStoppedIterationPlaysOnlyItsOwnResults) {
  Engine engine;
  engine.send("setoption name Threads value 1");
  for (int nodes : {16000, 17000, 18000}) {
    engine.send("setoption name Clear Hash");
    engine.send("position fen 4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22");
    engine.send("go nodes " + std::to_string(nodes));
    std::vector<std::string> lines = engine.untilBestMove();
    std::string lastLine;
    for (const std::string& line : lines)
      if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") != std::string::npos &&
          line.find("bound") == std::string::npos)
        lastLine = line;
    ASSERT_FALSE(lines.empty() || lastLine.empty()) << nodes;
    EXPECT_EQ(lastLine.rfind("info depth 9 ", 0), 0u) << lastLine;
    const std::string lastMove = lastLine.substr(lastLine.find(" pv ") + 4, 4);
    EXPECT_EQ(moveOf(lines.back()), lastMove) << nodes << ": " << lastLine;
  }
  engine.quit();
}

// "quit", or the end of input right behind a "go", ends the engine, but only once the search
// has answered, and its answer comes from a completed first iteration: every "bestmove" follows
// a line of its own search that reports a principal variation.
TEST_P(GoCommandTest, QuitAndEndOfInputAnswerWithASearchedMove) {
  const struct {
    std::vector<std::string> lines;
    bool quit;  // ends with "quit", otherwise with the end of input
    size_t answers;
  } scripts[] = {
      {{"position startpos", "go depth 8"}, false, 1},
      {{"position startpos", "go depth 8"}, true, 1},
      {{"position startpos moves e2e4", "go wtime 100000 btime 100000"}, false, 1},
      {{"go infinite"}, true, 1},
      {{"go ponder"}, false, 1},
      // The second "go" stops the deep search, which answers first.
      {{"go depth 60", "go depth 1"}, false, 2},
  };
  for (const auto& script : scripts) {
    std::string text;
    for (const std::string& line : script.lines) text += line + "\n";
    const std::string name = text + (script.quit ? "quit" : "<end of input>");
    Engine engine;
    // All at once, so that the end comes while the search has hardly begun.
    EXPECT_TRUE(engine.process.writeRaw(script.quit ? text + "quit\n" : text)) << name;
    if (!script.quit) engine.process.closeInput();
    EXPECT_EQ(engine.process.waitExit(), 0) << name;

    std::istringstream output(engine.process.readAllOutput());
    size_t answers = 0;
    bool searched = false;
    for (std::string line; std::getline(output, line);) {
      if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") != std::string::npos)
        searched = true;
      if (!isBestMove(line)) continue;
      ++answers;
      EXPECT_TRUE(searched) << name << ": " << line << " without a searched line before it";
      searched = false;
    }
    EXPECT_EQ(answers, script.answers) << name;
  }
}

TEST_P(GoCommandTest, RootsWithoutMovesAnswerAtOnce) {
  struct Case {
    const char* position;
    const char* go;
    const char* score;
  };
  const Case cases[] = {
      // Mated: no legal move while in check.
      {"fen k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "go depth 5", "mate 0"},
      {"fen k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "go wtime 1000 btime 1000", "mate 0"},
      // Fool's mate, reached by moves.
      {"startpos moves f2f3 e7e5 g2g4 d8h4", "go movetime 100", "mate 0"},
      // Stalemated.
      {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 5", "cp 0"},
      // Legal moves exist but "searchmoves" names none of them, in check and out of it.
      {"fen k7/8/1K6/8/8/8/8/7Q b - - 0 1", "go depth 3 searchmoves a8a7", "cp 0"},
      {"startpos", "go depth 3 searchmoves e2e5 xyz", "cp 0"},
  };
  Engine engine;
  for (const Case& c : cases) {
    engine.send(std::string("position ") + c.position);
    engine.send(c.go);
    const std::vector<std::string> lines = engine.untilBestMove();
    ASSERT_EQ(lines.size(), 2u) << c.position;
    EXPECT_EQ(lines[0], std::string("info depth 0 score ") + c.score) << c.position;
    EXPECT_EQ(lines[1], "bestmove (none) ponder (none)") << c.position;
    engine.expectNothingMore(c.position);
  }

  // A ponder search of a mated position reports at once but answers only after "ponderhit".
  engine.send("position fen k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
  engine.send("go ponder");
  const std::vector<std::string> early = engine.process.readUntil(
      [](const std::string& line) { return line.rfind("info ", 0) == 0; });
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0], "info depth 0 score mate 0");
  engine.expectNoBestMoveYet("mated ponder search");
  engine.send("ponderhit");
  EXPECT_EQ(engine.bestMove(), "bestmove (none) ponder (none)");
  engine.quit();
}

TEST_P(GoCommandTest, SearchMovesRestrictTheRoot) {
  struct Case {
    const char* go;
    std::set<std::string> allowed;
  };
  const Case cases[] = {
      {"go depth 2 searchmoves a2a3", {"a2a3"}},
      {"go depth 2 searchmoves h2h4 g1f3", {"h2h4", "g1f3"}},
      // Texts that are no legal move add nothing that could match.
      {"go depth 2 searchmoves e2e5 b1c3 nonsense", {"b1c3"}},
      {"go nodes 500 searchmoves g1h3", {"g1h3"}},
  };
  Engine engine;
  for (const Case& c : cases) {
    engine.send(c.go);
    const std::string line = engine.bestMove();
    EXPECT_TRUE(c.allowed.count(moveOf(line))) << c.go << ": " << line;
    engine.expectNothingMore(c.go);
  }
  engine.quit();
}

TEST_P(GoCommandTest, PonderMoveIsALegalReplyOrNone) {
  Engine engine;
  engine.send("position startpos moves e2e4");
  engine.send("go depth 3");
  const std::string line = engine.bestMove();
  const std::string reply = ponderOf(line);
  ASSERT_FALSE(reply.empty()) << line;
  if (reply != "(none)") {
    // The reply must be legal after the best move: the engine accepts it in a move list.
    engine.send("position startpos moves e2e4 " + moveOf(line) + " " + reply);
    engine.send("d");
    const std::vector<std::string> diagram = engine.sync();
    ASSERT_FALSE(diagram.empty());
    std::string fen;
    for (const std::string& row : diagram)
      if (row.rfind("Fen is: ", 0) == 0) fen = row;
    EXPECT_NE(fen.find(" b "), std::string::npos) << "three moves played: " << fen;
  }
  engine.quit();
}

TEST_P(GoCommandTest, GamesReplayTheSamePositionTwice) {
  // Two "go" without a "position" between them search the same position: the search keeps the
  // game's records alive for its repetition tests.
  Engine engine;
  engine.send("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
  for (int i = 0; i < 2; ++i) {
    engine.send("go depth 3");
    EXPECT_FALSE(moveOf(engine.bestMove()).empty());
  }
  engine.send("position startpos");
  engine.send("go depth 1");
  EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove())));
  engine.quit();
}

TEST_P(GoCommandTest, PonderhitRaceIsAlwaysAnswered) {
  // The ponderhit may come before, during or after the search finishes its one ply; each round
  // must get its answer, or the engine would lose on time.
  Engine engine;
  constexpr int Rounds = 50;
  for (int round = 0; round < Rounds; ++round) {
    engine.send("go ponder depth 1");
    engine.send("ponderhit");
    EXPECT_FALSE(engine.bestMove().empty()) << "round " << round;
  }
  engine.expectNothingMore("after the rounds");
  engine.quit();
}

TEST_P(GoCommandTest, OptionChangesDuringASearchWaitForItsEnd) {
  // The loop keeps answering while the changes are held back, and they apply before the next
  // search.
  Engine engine;
  engine.send("go infinite");
  for (const char* option :
       {"setoption name Threads value 3", "setoption name Hash value 8",
        "setoption name Clear Hash", "setoption name Mobility (Endgame) value 150",
        "setoption name Min Split Depth value 5", "setoption name UCI_AnalyseMode value true",
        "setoption name Threads value 2"})
    engine.send(option);
  engine.expectNoBestMoveYet("after setoption");
  engine.send("stop");
  engine.bestMove();
  engine.send("go depth 2");
  EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove())));
  engine.send("setoption name Threads value 1");
  engine.send("go depth 2");
  EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove())));
  engine.expectNothingMore("after the option changes");
  engine.quit();
}

// "eval" during a search must leave the search's state alone: the breakdown uses a copy of the
// position with this thread's caches, and the root side the search evaluates with stays. Under
// ThreadSanitizer a race ends the engine with a non-zero status.
TEST_P(GoCommandTest, EvalDuringASearchLeavesTheSearchAlone) {
  Engine engine;
  engine.send("go infinite");
  engine.send("eval");
  const std::vector<std::string> trace = engine.sync();
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
    return line.rfind("Total evaluation: ", 0) == 0;
  })) << "no breakdown came while the search ran";
  engine.send("stop");
  EXPECT_TRUE(StartMoves.count(moveOf(engine.bestMove())));
  engine.quit();
}

TEST(GoCommandLineTest, CommandLineSearchRunsToItsAnswer) {
  Engine engine({"go", "depth", "2"});
  EXPECT_EQ(engine.process.waitExit(), 0);
  const std::string output = engine.process.readAllOutput();
  EXPECT_NE(output.find("bestmove "), std::string::npos) << output;
}

}  // namespace
