// The command loop as an interface sees it: the real binary driven through its pipes.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"

namespace {

using quenmoor_test::EngineProcess;

// Starts the engine and consumes its identification line.
void expectStartUp(EngineProcess& engine) {
  // A failed ASSERT returns from this helper only, so the calling test goes on. Reading the line
  // here also matters to the tests: left in the pipe, it would be taken for the reply to the first
  // command.
  ASSERT_TRUE(engine.started());
  std::optional<std::string> first = engine.readLine();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(quenmoor_test::isIdentificationLine(*first)) << *first;
}

// The next reply line, or a visible failure when there is none.
std::string nextLine(EngineProcess& engine) {
  std::optional<std::string> line = engine.readLine();
  EXPECT_TRUE(line.has_value()) << "no reply";
  return line.value_or("<no reply>");
}

TEST(CommandLoopTest, UciReplyEndsWithUciokAfterAnEmptyLine) {
  EngineProcess engine;
  expectStartUp(engine);
  engine.writeLine("uci");
  std::vector<std::string> reply =
      engine.readUntil([](const std::string& line) { return line == "uciok"; });
  // Two id lines, an empty line, 32 options and "uciok" make 36 lines, so the options have indexes
  // 3 to 34. An option added or moved shifts the fixed indexes below.
  ASSERT_EQ(reply.size(), 2u + 1u + 32u + 1u);
  EXPECT_EQ(reply[0].substr(0, 18), "id name Quenmoor  ");
  EXPECT_EQ(reply[1], "id author the Quenmoor developers");
  EXPECT_EQ(reply[2], "");
  EXPECT_EQ(reply[3], "option name Use Debug Log type check default false");
  EXPECT_EQ(reply[23], "option name Clear Hash type button");
  EXPECT_EQ(reply[34], "option name UCI_AnalyseMode type check default false");

  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. The
  // expected default follows the machine: 6 processors give 6, 64 give the maximum of 32.
  unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(reply[19], "option name Threads type spin default " +
                           std::to_string(std::min(processors, 32u)) + " min 1 max 32");
  EXPECT_EQ(reply[17], std::string("option name Min Split Depth type spin default ") +
                           (processors < 8 ? "4" : "7") + " min 4 max 7");
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(CommandLoopTest, RepliesToEachCommandInOrder) {
  EngineProcess engine;
  expectStartUp(engine);
  // Commands that print nothing are followed by "isready", so each expectation is exactly
  // the next line.
  struct Case {
    const char* command;
    // Null when the command must print nothing.
    const char* reply;
  };
  const Case cases[] = {
      {"isready", "readyok"},
      {"ucinewgame", nullptr},
      {"stop", nullptr},
      {"ponderhit", nullptr},  // without a pondering search there is nothing to do
      {"foo bar", "Unknown command: foo bar"},
      {"", "Unknown command: "},
      {"   ", "Unknown command:    "},
      {"  isready  ", "readyok"},  // leading and trailing blanks around the word are fine
      {"ISREADY", "Unknown command: ISREADY"},  // commands are case-sensitive
      {"isreadyx", "Unknown command: isreadyx"},
      {"isready\r", "readyok"},  // a carriage return is only trailing white space
      {"setoption name Foo  Bar value 1", "No such option: Foo Bar"},
      {"setoption name Hash value 3", nullptr},
      {"setoption name hash value 64", nullptr},
      {"setoption name Clear Hash", nullptr},
      {"setoption name Mobility (Middle Game) value 50", nullptr},
      {"setoption", "No such option: "},
  };
  for (const Case& c : cases) {
    engine.writeLine(c.command);
    if (c.reply) {
      EXPECT_EQ(nextLine(engine), c.reply) << '"' << c.command << '"';
    }
    // This also catches surplus output: a line printed by a silent command, or a second reply
    // line, would be read here in place of "readyok".
    engine.writeLine("isready");
    EXPECT_EQ(nextLine(engine), "readyok") << "after \"" << c.command << '"';
  }
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(engine.readAllOutput(), "");
}

TEST(CommandLoopTest, QuitEndsTheLoopAndLaterLinesAreNotRead) {
  for (const char* quit : {"quit", "quit now please", "  quit"}) {
    EngineProcess engine;
    expectStartUp(engine);
    // One write puts both lines in the pipe together, so "isready" is already waiting when the
    // engine handles the quit. Had the loop read on, "readyok" would show in the remaining output.
    engine.writeRaw(std::string(quit) + "\nisready\n");
    EXPECT_EQ(engine.waitExit(), 0) << quit;
    EXPECT_EQ(engine.readAllOutput(), "") << quit;
  }
}

TEST(CommandLoopTest, EndOfInputActsAsQuit) {
  EngineProcess engine;
  expectStartUp(engine);
  // The last line has no newline and is still run.
  engine.writeRaw("isready\nisready");
  engine.closeInput();
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(engine.readAllOutput(), "readyok\nreadyok\n");
  EXPECT_EQ(engine.readAllError(), "");
}

TEST(CommandLoopTest, ArgumentsRunAsOneCommandThenTheEngineExits) {
  struct Case {
    std::vector<std::string> arguments;
    // Each argument is followed by a blank when the command line is put together, so an unknown
    // command is echoed with one at its end: "foo" comes back as "foo ". The option name in the
    // last case is echoed without it.
    const char* output;
  };
  const Case cases[] = {
      {{"foo"}, "Unknown command: foo \n"},
      {{"foo", "bar"}, "Unknown command: foo bar \n"},
      {{"  "}, "Unknown command:    \n"},
      {{"isready"}, "readyok\n"},
      {{"setoption", "name", "Foo"}, "No such option: Foo\n"},
  };
  for (const Case& c : cases) {
    EngineProcess engine(c.arguments);
    expectStartUp(engine);
    // Standard input stays open: the engine must not wait for it.
    EXPECT_EQ(engine.waitExit(), 0) << c.arguments[0];
    EXPECT_EQ(engine.readAllOutput(), c.output) << c.arguments[0];
  }
}

TEST(CommandLoopTest, HostileInputIsAnsweredNotFatal) {
  EngineProcess engine;
  expectStartUp(engine);
  std::string longLine(200000, 'x');
  std::string binary;
  // Every byte value but two: a newline would split the line, and zero has its own case below.
  for (int byte = 1; byte < 256; ++byte)
    if (byte != '\n') binary += char(byte);
  engine.writeLine(longLine);
  EXPECT_EQ(nextLine(engine), "Unknown command: " + longLine);
  engine.writeLine(binary);
  EXPECT_EQ(nextLine(engine), "Unknown command: " + binary);
  // The explicit length keeps the zero byte and what follows it: 7 + 1 + 4 = 12 characters. The
  // reply adds the 17 of "Unknown command: ", which makes 29.
  engine.writeLine(std::string("isready\0junk", 12));
  EXPECT_EQ(nextLine(engine), std::string("Unknown command: isready\0junk", 29));
  engine.writeLine("setoption name Hash value 99999999999999999999999");
  engine.writeLine("setoption name Threads value -99999999999999999999999");
  engine.writeLine("setoption name Book File value " + longLine);
  engine.writeLine("isready");
  // The three settings above must print nothing on standard output, whatever becomes of their
  // values, since the very next line has to be this reply.
  EXPECT_EQ(nextLine(engine), "readyok");
  engine.closeInput();
  EXPECT_EQ(engine.waitExit(), 0);
}

}  // namespace
