// The protocol front end as an object: everything a session keeps is its own, so two of them
// in one process never meet, and a condition the program cannot continue from ends the program
// but only stops a session inside a host program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/address_space.h"
#include "support/limited_table_memory.h"
#include "support/refusing_threads.h"
#include "threads/search_thread.h"
#include "uci/uci.h"

namespace {

SessionSettings smallMachine(FailureMode failureMode = FailureMode::EndProcess) {
  SessionSettings settings;
  settings.processors = 1;
  settings.failureMode = failureMode;
  return settings;
}

// A session on string streams.
struct StringSession {
  explicit StringSession(SessionSettings settings = smallMachine())
      : session(input, output, errors, std::move(settings)) {}

  // The lines written since the last call.
  std::vector<std::string> newLines() {
    std::istringstream text(output.str().substr(read));
    read = output.str().size();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  std::istringstream input;
  std::ostringstream output, errors;
  std::size_t read = 0;
  UciSession session;
};

TEST(UciSessionTest, TwoSessionsKeepTheirOwnOptionsPositionsAndOutput) {
  StringSession first, second;
  ASSERT_EQ(first.newLines().size(), 1u);  // the identification line
  ASSERT_EQ(second.newLines().size(), 1u);

  first.session.execute("setoption name MultiPV value 3");
  first.session.execute("setoption name Hash value 8");
  first.session.execute("position startpos moves e2e4");
  second.session.execute("position fen 8/8/8/8/8/8/k7/4K2R w K - 0 1");
  EXPECT_EQ(first.session.options()["MultiPV"].asInt(), 3);
  EXPECT_EQ(second.session.options()["MultiPV"].asInt(), 1);
  EXPECT_EQ(first.session.pool().resources().table().sizeInBytes(), std::size_t(8) << 20);
  EXPECT_EQ(second.session.pool().resources().table().sizeInBytes(), std::size_t(32) << 20);

  first.session.execute("key");
  second.session.execute("isready");
  const std::vector<std::string> firstLines = first.newLines(), secondLines = second.newLines();
  ASSERT_EQ(firstLines.size(), 3u);
  EXPECT_EQ(firstLines[0].rfind("key: ", 0), 0u);
  EXPECT_EQ(secondLines, std::vector<std::string>{"readyok"});
  EXPECT_EQ(first.session.loopPosition().position.toFen(),
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(second.session.loopPosition().position.toFen(), "8/8/8/8/8/8/k7/4K2R w K - 0 1");

  // Both search at once, each answering on its own output.
  first.session.execute("go depth 3");
  second.session.execute("go depth 3");
  first.session.pool().awaitIdle();
  second.session.pool().awaitIdle();
  auto bestMoves = [](const std::vector<std::string>& lines) {
    std::vector<std::string> moves;
    for (const std::string& line : lines)
      if (line.rfind("bestmove ", 0) == 0) moves.push_back(line.substr(9, 4));
    return moves;
  };
  const std::vector<std::string> firstMoves = bestMoves(first.newLines());
  const std::vector<std::string> secondMoves = bestMoves(second.newLines());
  ASSERT_EQ(firstMoves.size(), 1u);
  ASSERT_EQ(secondMoves.size(), 1u);
  EXPECT_TRUE(firstMoves[0][1] == '7' || firstMoves[0][1] == '8')
      << "a move of Black's: " << firstMoves[0];
  EXPECT_TRUE(secondMoves[0][0] == 'e' || secondMoves[0][0] == 'h')
      << "a move of the king or the rook: " << secondMoves[0];
}

// The program's session, when a resize cannot have even the smallest table: the message on
// standard error, then status 1. (A size that is merely too big falls back to a smaller table:
// tests/uci/hash_option_test.cpp.)
void programWithoutMemoryForTheTable() {
  std::istringstream input;
  std::ostringstream output;
  // Not even the smallest table to fall back to.
  LimitedTableMemory memory(std::size_t(2) << 20);
  UciSession program(input, output, std::cerr, smallMachine());
  program.pool().resources().table().useMemory(memory);
  program.execute("setoption name Hash value 8192");
  std::exit(0);  // not reached when the allocation fails
}

TEST(UciSessionDeathTest, TheProgramEndsWhenItsTableCannotBeHad) {
  allowFailedAllocations();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(programWithoutMemoryForTheTable(), ::testing::ExitedWithCode(1),
              "Failed to allocate 8192MB for transposition table\\.\n");
}

// A session inside a host program, in a child that ends with status 0 when it behaved: a
// "Hash" change held back during a search, with not even the smallest table to be had, fails when the next "go" has stopped that search, and
// that "go" then starts nothing on the table that is not there; the session has stopped.
void hostedSessionWithoutMemoryForTheTable() {
  bool behaved = false;
  {
    LimitedTableMemory memory(std::size_t(2) << 20);
    StringSession hosted(smallMachine(FailureMode::Report));
    hosted.session.pool().resources().table().useMemory(memory);
    hosted.session.execute("go infinite");
    hosted.session.execute("setoption name Hash value 8192");
    hosted.session.execute("go depth 1");
    hosted.session.execute("isready");
    hosted.session.pool().awaitIdle();
    int answers = 0, ready = 0;
    for (const std::string& line : hosted.newLines()) {
      answers += line.rfind("bestmove ", 0) == 0;
      ready += line == "readyok";
    }
    std::cerr << hosted.errors.str();
    behaved = hosted.session.stopped() && answers == 1 && ready == 0;
  }
  std::exit(behaved ? 0 : 2);
}

TEST(UciSessionDeathTest, AHostedSessionStopsWhenItsTableCannotBeHad) {
  allowFailedAllocations();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(hostedSessionWithoutMemoryForTheTable(), ::testing::ExitedWithCode(0),
              "^Failed to allocate 8192MB for transposition table\\.\n$");
}

// Inside a host program a session without a further thread says so and searches with the
// threads it has; without its first one it has stopped and answers nothing more.
TEST(UciSessionTest, AHostedSessionGoesOnWithoutAFurtherThreadButStopsWithoutItsFirst) {
  RefusingThreads refuseSecond(2);
  SessionSettings settings = smallMachine(FailureMode::Report);
  settings.threadFactory = &refuseSecond;
  StringSession withHelpers(settings);
  withHelpers.session.execute("setoption name Threads value 4");
  EXPECT_EQ(withHelpers.errors.str(), "Failed to create thread number 2\n");
  EXPECT_EQ(withHelpers.session.pool().size(), 2u);
  withHelpers.session.execute("go depth 6");
  withHelpers.session.pool().awaitIdle();
  bool answered = false;
  for (const std::string& line : withHelpers.newLines())
    answered = answered || line.rfind("bestmove ", 0) == 0;
  EXPECT_TRUE(answered);
  EXPECT_FALSE(withHelpers.session.stopped());

  RefusingThreads refuseFirst(0);
  settings.threadFactory = &refuseFirst;
  StringSession withoutThreads(settings);
  EXPECT_TRUE(withoutThreads.session.stopped());
  EXPECT_EQ(withoutThreads.errors.str(), "Failed to create thread number 0\n");
}

}  // namespace
