// The benchmark's report and its perft path.

#include "uci/benchmark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "support/engine_process.h"
#include "uci/options.h"
#include "uci/setup.h"
#include "uci/uci.h"
#include "support/engine_tables.h"

namespace {

// An engine of the test's own, whose error stream, where the report goes, is a string.
class BenchmarkTest : public ::testing::Test {
 protected:
  // The local static runs initEngineTables() on the first call alone, so repeating this suite in
  // one process does not build the tables again.
  static void SetUpTestSuite() {
    static const bool ready = (initEngineTables(), true);
    (void)ready;
  }

  void SetUp() override { ASSERT_TRUE(current.setFromFen(StartFen)); }

  static SessionSettings settings(FailureMode failureMode = FailureMode::EndProcess) {
    SessionSettings sessionSettings;
    sessionSettings.processors = 4;
    sessionSettings.failureMode = failureMode;
    return sessionSettings;
  }

  // The report of a "bench" with these words.
  std::string bench(const std::string& line) {
    std::istringstream arguments(line);
    report.str("");
    benchmark(engine, current, arguments);
    return report.str();
  }

  Position current;
  std::istringstream input;
  std::ostringstream output, report;
  UciSession engine{input, output, report, settings()};
};

// Splits a report into the text before the totals and the three totals, checking their frame
// and the speed sum on the way.
struct Totals {
  // Everything before the frame, starting with the empty line above "Position: 1/..."; it stays
  // empty when no position was read.
  std::string positions;
  uint64_t milliseconds = 0, nodes = 0, speed = 0;
};

Totals totalsOf(const std::string& report) {
  Totals totals;
  const std::string frame = "\n===========================\nTotal time (ms) : ";
  const size_t at = report.find(frame);
  EXPECT_NE(at, std::string::npos) << report;
  // EXPECT_NE does not leave the function, and cutting the text at npos would give nonsense or
  // throw. The zero totals returned here let the caller's own checks fail too.
  if (at == std::string::npos) return totals;
  totals.positions = report.substr(0, at);
  std::istringstream rest(report.substr(at + frame.size()));
  std::string nodesLabel, speedLabel;
  rest >> totals.milliseconds;
  // Extraction stops in front of the newline; taking it here keeps it out of the label read next.
  EXPECT_EQ(rest.get(), '\n');
  // Reads up to the colon and drops it. The label keeps its two padding blanks, which the
  // comparison below expects.
  std::getline(rest, nodesLabel, ':');
  rest >> totals.nodes;
  EXPECT_EQ(rest.get(), '\n');
  std::getline(rest, speedLabel, ':');
  rest >> totals.speed;
  EXPECT_EQ(nodesLabel, "Nodes searched  ");
  EXPECT_EQ(speedLabel, "Nodes/second    ");
  EXPECT_EQ(rest.get(), '\n');
  EXPECT_EQ(rest.get(), EOF) << "nothing after the totals";
  // The time is the divisor of the speed, so even an instant run must report at least 1 ms. The
  // speed is a whole-number quotient: 8902 nodes in 3 ms give 8902000 / 3 = 2967333.
  EXPECT_GE(totals.milliseconds, 1u);
  EXPECT_EQ(totals.speed, totals.nodes * 1000 / totals.milliseconds);
  return totals;
}

TEST_F(BenchmarkTest, PerftOfTheCurrentPosition) {
  const Totals totals = totalsOf(bench("16 1 4 current perft"));
  EXPECT_EQ(totals.positions, "\nPosition: 1/1\n\nPerft 4 leaf nodes: 197281\n");
  EXPECT_EQ(totals.nodes, 197281u);

  // Only the current board counts, not the moves that led to it.
  std::istringstream moves("startpos moves e2e4 e7e5 g1f3");
  // Holds the records of the moves played, so it has to stay alive while the benchmark reads
  // `current`.
  std::unique_ptr<StateStack> states;
  ASSERT_EQ(setUpPosition(current, states, moves, false), std::nullopt);
  // Black's 29 replies are 14 pawn moves (the e5 pawn is blocked), 5 by knights, 5 by the bishop,
  // 4 by the queen and 1 by the king. A count of 20 would mean the start position was used
  // instead.
  EXPECT_EQ(totalsOf(bench("16 1 1 current perft")).positions,
            "\nPosition: 1/1\n\nPerft 1 leaf nodes: 29\n");
}

TEST_F(BenchmarkTest, DepthBelowOneCountsThePositionOnce) {
  // The most negative limits must not overflow when turned into half-plies.
  for (const char* depth : {"0", "-3", "abc", "-1500000000", "-99999999999"}) {
    // -1500000000 fits a 32-bit int but its double, -3000000000, does not; -99999999999 does not
    // fit even before doubling, and "abc" is no number. Each must end as a depth below one, where
    // the position itself is the single leaf.
    const Totals totals = totalsOf(bench(std::string("16 1 ") + depth + " current perft"));
    EXPECT_EQ(totals.nodes, 1u) << depth;
  }
}

TEST_F(BenchmarkTest, DefaultPositionsAreNumberedAndSummed) {
  const Totals totals = totalsOf(bench("16 1 1 default perft"));
  std::istringstream text(totals.positions);
  uint64_t sum = 0;
  std::string line;
  // Each position takes four lines: empty, number, empty, count. The loop must consume them in
  // that order, so one extra or missing line shifts all later checks.
  for (int i = 1; i <= 16; ++i) {
    std::getline(text, line);
    EXPECT_EQ(line, "");
    std::getline(text, line);
    EXPECT_EQ(line, "Position: " + std::to_string(i) + "/16");
    std::getline(text, line);
    EXPECT_EQ(line, "");
    std::getline(text, line);
    const std::string prefix = "Perft 1 leaf nodes: ";
    // Searching backwards from index 0 can match only at the start, which makes this a prefix
    // test. It must stop the test, because stoull throws on text without a number.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const uint64_t count = std::stoull(line.substr(prefix.size()));
    // The first three are the start position, a crowded middle game and a rook ending.
    const uint64_t known[] = {20, 48, 14};
    // `known` has three entries, so later positions are checked only through the sum.
    if (i <= 3) {
      EXPECT_EQ(count, known[i - 1]);
    }
    sum += count;
  }
  // The 64 lines must be the whole text; the final newline does not count as another line.
  EXPECT_FALSE(std::getline(text, line));
  EXPECT_EQ(totals.nodes, sum);
}

TEST_F(BenchmarkTest, PositionsFromAFile) {
  quenmoor_test::TemporaryDirectory directory;
  const std::string path = directory.file("positions.txt");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // benchmark opens it. Empty lines are not counted as positions, the second board has no kings,
  // and the last line has neither move counters nor a newline.
  std::ofstream(path) << "\n" << StartFen << "\n\n"
                      << "8/8/8/8/8/8/8/8 w - - 0 1\n"
                      << "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  const Totals totals = totalsOf(bench("16 1 2 " + path + " perft"));
  // A line that is no searchable position is named and passed over.
  EXPECT_EQ(totals.positions.substr(0, 55),
            "\nPosition: 1/3\n\nPerft 2 leaf nodes: 400\n\nPosition: 2/3\n");
  // The text checked above is 15 + 25 + 15 = 55 characters long, so the reason for skipping must
  // start at index 55, right below the number line.
  EXPECT_EQ(totals.positions.rfind("Skipped, ", 55), 55u) << totals.positions;
  EXPECT_NE(totals.positions.find("\nPosition: 3/3\n\nPerft 2 leaf nodes: 2039\n"),
            std::string::npos);
  // 400 + 2039: the skipped position adds nothing to the total but keeps its number.
  EXPECT_EQ(totals.nodes, 2439u);

  const std::string blank = directory.file("blank.txt");
  std::ofstream(blank) << "\n\n\n";
  // Without a single position the totals are still printed, which totalsOf() relies on.
  const Totals none = totalsOf(bench("16 1 2 " + blank + " perft"));
  EXPECT_EQ(none.positions, "");
  EXPECT_EQ(none.nodes, 0u);
}

TEST_F(BenchmarkTest, MissingFileEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the fixture's engine has threads
  EXPECT_EXIT(
      {
        // The program's own engine, whose report is standard error.
        std::istringstream noInput;
        std::ostringstream replies;
        UciSession program(noInput, replies, std::cerr, settings());
        std::istringstream arguments("16 1 2 /nonexistent/positions.txt perft");
        benchmark(program, current, arguments);
      },
      ::testing::ExitedWithCode(1), "Unable to open file /nonexistent/positions.txt");
}

// Inside a host program the message is all: the benchmark runs nothing, and the engine reads on.
TEST_F(BenchmarkTest, MissingFileInAHostProgramIsReportedAndNothingRuns) {
  std::ostringstream replies, errors;
  UciSession hosted(input, replies, errors, settings(FailureMode::Report));
  std::istringstream arguments("16 1 2 /nonexistent/positions.txt perft");
  benchmark(hosted, current, arguments);
  EXPECT_EQ(errors.str(), "Unable to open file /nonexistent/positions.txt\n");
  EXPECT_FALSE(hosted.stopped());
  std::istringstream perft("16 1 1 current perft");
  benchmark(hosted, current, perft);
  EXPECT_NE(errors.str().find("Perft 1 leaf nodes: 20"), std::string::npos) << errors.str();
}

TEST_F(BenchmarkTest, HashAndThreadsAreAssignedWithTheirUsualChecks) {
  OptionRegistry& options = engine.options();
  bench("64 2 1 current perft");
  EXPECT_EQ(options["Hash"].asInt(), 64);
  EXPECT_EQ(options["Threads"].asInt(), 2);
  bench("3 0 1 current perft");  // both below their minimum: ignored
  EXPECT_EQ(options["Hash"].asInt(), 64);
  EXPECT_EQ(options["Threads"].asInt(), 2);
  EXPECT_EQ(engine.pool().size(), 2u);
}

TEST_F(BenchmarkTest, PerftCommandReportsOnTheErrorStream) {
  std::istringstream none(""), depth("3");
  report.str("");
  const bool withoutDepth = perftCommand(engine, current, none);
  const std::string afterNone = report.str();
  const bool withDepth = perftCommand(engine, current, depth);

  EXPECT_FALSE(withoutDepth);
  EXPECT_EQ(afterNone, "");
  EXPECT_TRUE(withDepth);
  EXPECT_EQ(totalsOf(report.str()).positions, "\nPosition: 1/1\n\nPerft 3 leaf nodes: 8902\n");
}

TEST_F(BenchmarkTest, PerftCommandPassesTheOptionNumbersNotTheirTexts) {
  // A spin keeps "16 x" as given; read as text its extra word would become the depth and the
  // next one the position file, which cannot be opened and ends the process.
  ASSERT_TRUE(engine.options()["Hash"].assign("16 x"));
  ASSERT_TRUE(engine.options()["Threads"].assign("1 1 /nonexistent"));
  report.str("");
  std::istringstream depth("2");
  const bool counted = perftCommand(engine, current, depth);

  EXPECT_TRUE(counted);
  EXPECT_EQ(totalsOf(report.str()).positions, "\nPosition: 1/1\n\nPerft 2 leaf nodes: 400\n");
}

// The benchmark's searches run on the real engine's threads, so these drive the binary. Its
// report goes to standard error, the searches' answers to standard output.
struct BenchRun {
  Totals totals;
  std::string output;
  // Stays -1 when the engine has not exited in time, which differs from the statuses 0 and 1 used
  // in these tests.
  int status = -1;
};

// Passes "bench" and its words as program arguments, so the engine runs that one command and exits
// by itself. Both outputs are read after the wait, and totalsOf() adds its own checks of the
// report.
BenchRun benchThroughBinary(const std::vector<std::string>& arguments) {
  std::vector<std::string> line = {"bench"};
  line.insert(line.end(), arguments.begin(), arguments.end());
  quenmoor_test::EngineProcess engine(line);
  BenchRun run;
  run.status = engine.waitExit(std::chrono::minutes(5)).value_or(-1);
  run.output = engine.readAllOutput();
  run.totals = totalsOf(engine.readAllError());
  return run;
}

size_t bestMoveLines(const std::string& output) {
  size_t count = 0;
  // Resuming one character past a match finds the next one without counting the same match twice.
  for (size_t at = output.find("bestmove "); at != std::string::npos;
       at = output.find("bestmove ", at + 1))
    ++count;
  return count;
}

TEST(BenchmarkSearchTest, EveryPositionIsSearchedAndAnswered) {
  struct Case {
    std::vector<std::string> arguments;
    size_t searches;
  };
  // The first case leaves out source and kind and must still search the 16 default positions. The
  // others name each kind of limit, and "current" gives one search, also with two threads.
  const Case cases[] = {
      {{"16", "1", "2"}, 16},
      {{"16", "1", "1", "default", "depth"}, 16},
      {{"16", "1", "300", "default", "nodes"}, 16},
      {{"16", "1", "0", "current", "time"}, 1},
      {{"16", "2", "2", "current", "depth"}, 1},
  };
  for (const Case& c : cases) {
    const BenchRun run = benchThroughBinary(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments[2];
    EXPECT_EQ(bestMoveLines(run.output), c.searches) << run.output;
    std::istringstream positions(run.totals.positions);
    std::string line;
    size_t numbered = 0;
    while (std::getline(positions, line)) {
      if (line.rfind("Position: ", 0) != 0) continue;
      // The number is raised before the comparison, so the first line must read 1 and a skipped or
      // repeated number fails.
      EXPECT_EQ(line, "Position: " + std::to_string(++numbered) + "/" + std::to_string(c.searches));
    }
    EXPECT_EQ(numbered, c.searches);
  }
}

TEST(BenchmarkSearchTest, ANodeLimitSpentAtOnceStillCompletesTheFirstIteration) {
  // The limit is reached before the first node, and the first iteration runs to its end anyway:
  // exactly the nodes of a search to depth 1.
  const BenchRun spent = benchThroughBinary({"16", "1", "-5", "default", "nodes"});
  const BenchRun depthOne = benchThroughBinary({"16", "1", "1", "default", "depth"});
  EXPECT_EQ(spent.status, 0);
  EXPECT_EQ(bestMoveLines(spent.output), 16u);
  EXPECT_GT(spent.totals.nodes, 0u);
  EXPECT_EQ(spent.totals.nodes, depthOne.totals.nodes);
}

TEST(BenchmarkSearchTest, SameNodeCountInOneProcessAndAcrossProcesses) {
  // One thread, no book, no log: the table is cleared before each run, so the counts must agree.
  quenmoor_test::EngineProcess engine;
  ASSERT_TRUE(engine.readLine().has_value());
  uint64_t counts[2];
  for (uint64_t& count : counts) {
    engine.writeLine("bench 16 1 3");
    engine.writeLine("isready");
    // "readyok" comes on standard output, while the report waits in the other pipe and is read
    // separately below.
    engine.readUntil([](const std::string& line) { return line == "readyok"; },
                     std::chrono::minutes(5));
    std::string report;
    // "Nodes/second" begins the last line of a report, so stopping there leaves the next run's
    // report unread for the next round.
    while (report.find("Nodes/second") == std::string::npos) {
      std::optional<std::string> line = engine.readErrorLine();
      ASSERT_TRUE(line.has_value()) << report;
      // The newline is put back because totalsOf() compares the frame with its line breaks.
      report += *line + "\n";
    }
    count = totalsOf(report).nodes;
  }
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(benchThroughBinary({"16", "1", "3"}).totals.nodes, counts[0]);
}

TEST(BenchmarkSearchTest, UnreadablePositionFileEndsWithStatusOne) {
  quenmoor_test::TemporaryDirectory directory;
  // A directory is tried as well because some systems let it be opened and fail only on reading;
  // both names must give the same message and status.
  for (const std::string& name : {directory.path(), directory.file("missing.txt")}) {
    quenmoor_test::EngineProcess engine({"bench", "16", "1", "1", name});
    EXPECT_EQ(engine.waitExit(), 1) << name;
    EXPECT_EQ(engine.readAllError(), "Unable to open file " + name + "\n");
  }
}

}  // namespace
