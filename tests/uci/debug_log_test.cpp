// The debug log must mirror the protocol traffic exactly: every line read, prefixed ">> ",
// every line written, prefixed "<< ", in the order they happened.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "uci/debug_log.h"
#include "uci/output.h"

namespace {

using quenmoor_test::EngineProcess;
using quenmoor_test::TemporaryDirectory;

const std::string LogOn = "setoption name Use Debug Log value true";
const std::string LogOff = "setoption name Use Debug Log value false";

// Sends each command, collects the reply lines up to the line that ends it, and builds the log
// text those exchanges must leave.
struct Conversation {
  EngineProcess& engine;
  std::string expectedLog;

  void say(const std::string& command, const std::string& lastReply = "", bool logged = true) {
    engine.writeLine(command);
    if (logged) expectedLog += ">> " + command + "\n";
    if (lastReply.empty()) return;
    for (const std::string& line :
         engine.readUntil([&](const std::string& l) { return l == lastReply; }))
      if (logged) expectedLog += "<< " + line + "\n";
  }
};

TEST(DebugLogTest, CopiesReadAndWrittenLinesWithTheirDirection) {
  TemporaryDirectory directory;
  ASSERT_FALSE(directory.path().empty());
  std::ofstream(directory.file("io_log.txt")) << "earlier run\n";

  EngineProcess engine({}, directory.path());
  ASSERT_TRUE(engine.readLine().has_value());
  Conversation talk{engine, "earlier run\n"};
  talk.say(LogOn, "", false);  // read before the log started: not in it
  talk.say(LogOn);             // a second start changes nothing
  talk.say("uci", "uciok");
  talk.say("isready", "readyok");
  talk.say("nonsense words", "Unknown command: nonsense words");
  talk.say(LogOff);
  talk.say("isready", "readyok", false);  // the log is off
  talk.say(LogOff, "", false);            // stopping twice changes nothing
  talk.say(LogOn, "", false);
  talk.say("isready", "readyok");  // a second period appends to the same file
  talk.say("quit");
  EXPECT_EQ(engine.waitExit(), 0);

  std::optional<std::string> log = quenmoor_test::readFile(directory.file("io_log.txt"));
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(*log, talk.expectedLog);
  EXPECT_NE(log->find("<< option name Use Debug Log type check default false\n"),
            std::string::npos);
}

TEST(DebugLogTest, EndOfInputStillEndsTheEngineWhileLogging) {
  TemporaryDirectory directory;
  EngineProcess engine({}, directory.path());
  ASSERT_TRUE(engine.readLine().has_value());
  engine.writeLine(LogOn);
  engine.writeRaw("isready");
  engine.closeInput();
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(engine.readAllOutput(), "readyok\n");
  // The last line had no newline, so the reply continues the same log line.
  EXPECT_EQ(quenmoor_test::readFile(directory.file("io_log.txt")), ">> isreadyreadyok\n");
}

TEST(DebugLogTest, AnUnopenableLogFileLeavesTheEngineWorking) {
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory.file("io_log.txt"));  // cannot be opened as a file
  EngineProcess engine({}, directory.path());
  ASSERT_TRUE(engine.readLine().has_value());
  engine.writeLine(LogOn);
  engine.writeLine("isready");
  EXPECT_EQ(engine.readLine(), "readyok");
  engine.writeLine(LogOff);
  engine.writeLine("isready");
  EXPECT_EQ(engine.readLine(), "readyok");
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// In the engine's own process: the command loop reads while a search thread prints. Each side's
// characters go through the log one by one, and a line of one side must never be cut into a
// line of the other. The engine's streams here are strings.
TEST(DebugLogTest, LinesReadWhileAnotherThreadPrintsStayWhole) {
  constexpr int LineCount = 5000;
  auto command = [](int i) { return "setoption name Hash value " + std::to_string(i); };
  auto reply = [](int i) {
    return "info depth " + std::to_string(i) + " score cp 17 nodes 123456 pv e2e4 e7e5 g1f3";
  };

  TemporaryDirectory directory;
  ASSERT_FALSE(directory.path().empty());
  const std::filesystem::path previousDirectory = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());  // the log is named relative to it

  std::string commands;
  for (int i = 0; i < LineCount; ++i) commands += command(i) + "\n";
  std::istringstream input(commands);
  std::ostringstream standardOutput, errors;
  Output output(standardOutput, errors);
  // The buffers the streams use, whichever they are: a string stream's own rdbuf() names its
  // string buffer even while another one is in use.
  std::istream& inputStream = input;
  std::ostream& outputStream = standardOutput;
  std::streambuf* const inputBuffer = inputStream.rdbuf();
  std::streambuf* const outputBuffer = outputStream.rdbuf();
  {
    DebugLog log(input, output);
    log.switchLog(true);
    ASSERT_NE(inputStream.rdbuf(), inputBuffer) << "the log copies nothing";
    // Both sides start together, so that their characters meet in the log.
    std::atomic<bool> started{false};
    std::thread search([&] {
      while (!started.load()) std::this_thread::yield();
      for (int i = 0; i < LineCount; ++i) output.writeLine(reply(i));
    });
    std::vector<std::string> read;
    started = true;
    for (std::string line; std::getline(input, line);) read.push_back(line);
    search.join();
    EXPECT_EQ(read.size(), size_t(LineCount));
  }
  // The log is gone, and the streams have their own buffers back.
  EXPECT_EQ(inputStream.rdbuf(), inputBuffer);
  EXPECT_EQ(outputStream.rdbuf(), outputBuffer);
  const std::string written = standardOutput.str();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), LineCount);
  std::filesystem::current_path(previousDirectory);

  std::istringstream logged(quenmoor_test::readFile(directory.file("io_log.txt")).value_or(""));
  int commandsSeen = 0, repliesSeen = 0;
  for (std::string line; std::getline(logged, line);) {
    const bool expected =
        (commandsSeen < LineCount && line == ">> " + command(commandsSeen) && ++commandsSeen)
        || (repliesSeen < LineCount && line == "<< " + reply(repliesSeen) && ++repliesSeen);
    if (!expected) {
      ADD_FAILURE() << "spliced or lost line: " << line;
      break;
    }
  }
  EXPECT_EQ(commandsSeen, LineCount);
  EXPECT_EQ(repliesSeen, LineCount);
}

}  // namespace
