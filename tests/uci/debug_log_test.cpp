// The debug log must mirror the protocol traffic exactly: every line read, prefixed ">> ",
// every line written, prefixed "<< ", in the order they happened.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"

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

}  // namespace
