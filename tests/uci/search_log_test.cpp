// The search log is read by people: its columns, its wrapping and its record must come out
// exactly, and it must never block the search or leak into the protocol.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/position.h"
#include "movegen/notation.h"
#include "search/search_limits.h"
#include "support/engine_process.h"
#include "support/engine_tables.h"
#include "uci/search_log.h"

namespace {

using quenmoor_test::EngineProcess;
using quenmoor_test::TemporaryDirectory;

// A fresh position (no node counted yet) and the moves of a line, parsed on a scratch copy.
struct Line {
  Position position;
  std::vector<Move> moves;

  explicit Line(const std::string& text, const std::string& fen = StartFen) {
    initEngineTables();
    EXPECT_TRUE(position.setFromFen(fen));
    Position scratch;
    EXPECT_TRUE(scratch.setFromFen(fen));
    std::deque<UndoInfo> records;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      const Move m = parseMove(scratch, word);
      EXPECT_NE(m, NoMove) << word;
      if (m == NoMove) break;
      moves.push_back(m);
      scratch.makeMove(m, records.emplace_back());
    }
    moves.push_back(NoMove);
    moves.push_back(NoMove);
  }
};

TEST(SearchLogText, ScoresInPawnsOrMovesToMate) {
  const struct {
    Value value;
    const char* text;
  } cases[] = {{0, "+0.00"},    {57, "+0.29"},    {-1, "-0.01"},      {-99, "-0.50"},
               {198, "+1.00"},  {-297, "-1.50"},  {29997, "#2"},      {29999, "#1"},
               {29900, "#50"},  {-29998, "-#1"},  {-30000, "-#0"},    {-29900, "-#50"}};
  for (const auto& c : cases) EXPECT_EQ(scoreText(c.value), c.text) << c.value;
}

TEST(SearchLogText, TimesAsMinutesAndSecondsWithHoursWhenThereAreAny) {
  const struct {
    int64_t milliseconds;
    const char* text;
  } cases[] = {{0, "00:00"},       {5300, "00:05"},      {59999, "00:59"},
               {754000, "12:34"},  {3600000, "1:00:00"}, {3723000, "1:02:03"},
               {36000000000, "10000:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(timeText(c.milliseconds), c.text) << c.milliseconds;
}

TEST(SearchLogText, NodeColumnScalesToThousandsAndMillions) {
  EXPECT_EQ(nodeColumn(0), "       0  ");
  EXPECT_EQ(nodeColumn(999999), "  999999  ");
  EXPECT_EQ(nodeColumn(1000000), "   1000K  ");
  EXPECT_EQ(nodeColumn(999999999), " 999999K  ");
  EXPECT_EQ(nodeColumn(1234567890), "   1234M  ");
}

TEST(SearchLogText, IterationLineWrapsItsMovesUnderEachOther) {
  // Both knight moves to d2 need their file: the other knight on f3 could go there too.
  Line line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 "
            "h2h3 c6a5 b3c2 c7c5 d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 d2b3 a6a5 c1e3 a5a4 b3d2");
  const std::string fenBefore = line.position.toFen();
  const Key keyBefore = line.position.positionKey();

  const std::string text = searchLogLine(line.position, 12, 57, 754000, 0, line.moves.data());
  const std::string padding(28, ' ');
  EXPECT_EQ(text,
            "12   +0.29   12:34       0  e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 \n"
                + padding + "c3 O-O h3 Na5 Bc2 c5 d4 Qc7 Nbd2 cxd4 cxd4 Nc6 Nb3 \n"
                + padding + "a5 Be3 a4 Nbd2 ");
  EXPECT_EQ(line.position.toFen(), fenBefore);
  EXPECT_EQ(line.position.positionKey(), keyBefore);
}

TEST(SearchLogText, OverflowingColumnsWidenThePadding) {
  // A depth and a time wider than their columns push the moves right, and the continuation
  // rows follow them. With 33 columns before the moves, the twelfth knight move ends exactly at
  // column 80 and still fits; its blank is the 81st character.
  std::string shuffle;
  for (int i = 0; i < 6; ++i) shuffle += "g1f3 g8f6 f3g1 f6g8 ";
  Line line(shuffle + "g1f3 g8f6");
  const std::string text =
      searchLogLine(line.position, 1000, 14850, 36000000000, 0, line.moves.data());
  const std::string prefix = "1000  +75.0010000:00:00       0  ";
  ASSERT_EQ(text.substr(0, prefix.size()), prefix);
  std::istringstream rows(text);
  std::vector<std::string> rowList;
  for (std::string row; std::getline(rows, row);) rowList.push_back(row);
  ASSERT_EQ(rowList.size(), 3u) << text;
  EXPECT_EQ(rowList[0].size(), 81u);
  const std::string padding(prefix.size(), ' ');
  EXPECT_EQ(rowList[1], padding + "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 ");
  EXPECT_EQ(rowList[2], padding + "Nf3 Nf6 ");
}

// The three writes of a search, to a file of a scratch folder.
class SearchLogFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(directory.path().empty()); }

  std::string content() { return quenmoor_test::readFile(path).value_or("(no file)"); }

  TemporaryDirectory directory;
  std::string path = directory.file("search log.txt");
};

TEST_F(SearchLogFile, AppendsHeaderIterationsAndFooter) {
  std::ofstream(path) << "an earlier search\n";
  Line reply("e8g8 a1a8", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20");
  SearchLimits limits;
  limits.time[White] = 1000;
  limits.time[Black] = 61000;
  limits.increment[White] = 10;
  limits.increment[Black] = 500;
  limits.movesToGo = 17;
  limits.ponder = 1;

  logSearchHeader(path, reply.position, limits);
  logIteration(path, reply.position, 1, -30, 0, 0, reply.moves.data());
  logSearchFooter(path, reply.position, 9, 2, reply.moves.data());

  // The footer's speed is the nodes given over the milliseconds plus one.
  EXPECT_EQ(content(),
            "an earlier search\n"
            "\n"
            "Searching: r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20\n"
            "infinite: 0 ponder: 1 time: 61000 increment: 500 moves to go: 17\n"
            " 1   -0.15   00:00       0  O-O Rxa8 \n"
            "Nodes: 2\n"
            "Nodes/second: 200\n"
            "Best move: O-O\n"
            "Ponder move: Rxa8\n");
}

TEST_F(SearchLogFile, WritesNothingWhenThePathIsNoRegularFile) {
  Line line("e2e4");
  SearchLimits limits;

  // A directory cannot take text; a FIFO would hold the search until someone read it.
  const std::string folder = directory.file("folder");
  std::filesystem::create_directory(folder);
  const std::string fifo = directory.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {folder, fifo}) {
    std::future<void> written = std::async(std::launch::async, [&] {
      logSearchHeader(target, line.position, limits);
      logIteration(target, line.position, 1, 0, 0, 0, line.moves.data());
      logSearchFooter(target, line.position, 0, 0, line.moves.data());
    });
    if (written.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Stuck opening the FIFO for writing: a reader lets it go on.
      const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ADD_FAILURE() << "writing the log blocked on " << target;
      written.wait();
      if (reader >= 0) ::close(reader);
    }
    written.get();
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Through the real engine: a search leaves one whole record.
TEST(SearchLogEngine, ARealSearchLeavesARecord) {
  TemporaryDirectory directory;
  EngineProcess engine({}, directory.path());
  ASSERT_TRUE(engine.readLine().has_value());
  // With the log off (the default) a search writes nothing.
  engine.writeLine("go depth 2");
  engine.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
  EXPECT_FALSE(std::filesystem::exists(directory.file("SearchLog.txt")));
  engine.writeLine("setoption name Use Search Log value true");
  engine.writeLine("position startpos moves e2e4 e7e5");
  engine.writeLine("go depth 4");
  engine.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);

  const std::string log = quenmoor_test::readFile(directory.file("SearchLog.txt")).value_or("");
  std::istringstream rows(log);
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) lines.push_back(row);
  ASSERT_EQ(lines.size(), 3u + 4u + 4u) << log;
  EXPECT_EQ(lines[0], "");
  // The move number counts the two moves played.
  EXPECT_EQ(lines[1], "Searching: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  EXPECT_EQ(lines[2], "infinite: 0 ponder: 0 time: 0 increment: 0 moves to go: 0");
  const char* depthColumns[] = {" 1", " 2", " 3", " 4"};
  for (int depth = 1; depth <= 4; ++depth)
    EXPECT_EQ(lines[2 + depth].substr(0, 2), depthColumns[depth - 1]) << lines[2 + depth];
  EXPECT_EQ(lines[7].rfind("Nodes: ", 0), 0u);
  EXPECT_EQ(lines[8].rfind("Nodes/second: ", 0), 0u);
  EXPECT_EQ(lines[9].rfind("Best move: ", 0), 0u);
  EXPECT_EQ(lines[10].rfind("Ponder move: ", 0), 0u);
}

// The log's two options reach the next search: a new file name moves the records there, and
// switching the log off ends them.
TEST(SearchLogEngine, TheOptionsDecideTheNextSearchesFile) {
  TemporaryDirectory directory;
  EngineProcess engine({}, directory.path());
  ASSERT_TRUE(engine.readLine().has_value());
  auto search = [&engine] {
    engine.writeLine("go depth 2");
    engine.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
  };
  auto size = [&directory](const char* name) -> uintmax_t {
    const std::string path = directory.file(name);
    return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
  };
  engine.writeLine("setoption name Use Search Log value true");
  engine.writeLine("setoption name Search Log Filename value first.txt");
  search();
  const uintmax_t first = size("first.txt");
  EXPECT_GT(first, 0u);
  engine.writeLine("setoption name Search Log Filename value second.txt");
  search();
  EXPECT_EQ(size("first.txt"), first);
  const uintmax_t second = size("second.txt");
  EXPECT_GT(second, 0u);
  engine.writeLine("setoption name Use Search Log value false");
  search();
  engine.writeLine("quit");
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(size("first.txt"), first);
  EXPECT_EQ(size("second.txt"), second);
  EXPECT_FALSE(std::filesystem::exists(directory.file("SearchLog.txt")));
}

}  // namespace
