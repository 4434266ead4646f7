// The book as the real engine uses it: a book move is played at once, without search or
// "info" line, only when it is one of the root moves; an infinite search never asks the book.
// These drive "go" through the engine binary.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "book/book_keys.h"
#include "support/engine_process.h"
#include "support/engine_tables.h"

namespace {

using quenmoor_test::EngineProcess;
using quenmoor_test::TemporaryDirectory;

bool isBestMove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }

// A one-entry book for a position given by FEN.
std::string writeOneEntryBook(const TemporaryDirectory& directory, const std::string& fen,
                              uint16_t move) {
  initEngineTables();
  Position position;
  EXPECT_TRUE(position.setFromFen(fen));
  const uint64_t key = bookKey(position);
  const std::string path = directory.file("book.bin");
  std::ofstream out(path, std::ios::binary);
  for (int i = 7; i >= 0; --i) out.put(char((key >> (8 * i)) & 0xFF));
  const uint64_t rest = uint64_t(move) << 48 | uint64_t(1) << 32;  // weight 1, no learning data
  for (int i = 7; i >= 0; --i) out.put(char((rest >> (8 * i)) & 0xFF));
  return path;
}

struct BookEngine {
  TemporaryDirectory directory;
  EngineProcess engine{{}, directory.path()};

  explicit BookEngine(const std::string& fen, uint16_t move) {
    EXPECT_TRUE(engine.readLine().has_value());
    const std::string book = writeOneEntryBook(directory, fen, move);
    engine.writeLine("setoption name OwnBook value true");
    engine.writeLine("setoption name Book File value " + book);
    engine.writeLine("setoption name Use Search Log value true");
    engine.writeLine("position fen " + fen);
  }

  std::vector<std::string> go(const std::string& arguments) {
    engine.writeLine("go " + arguments);
    return engine.readUntil(isBestMove);
  }
};

constexpr const char* CastlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

TEST(BookSearch, ABookHitIsPlayedAtOnceWithoutInfoOrLog) {
  const struct {
    const char* fen;
    uint16_t move;
    const char* reply;
  } cases[] = {
      {StartFen, 0x031C, "bestmove e2e4 ponder (none)"},
      {CastlingFen, 0x0107, "bestmove e1g1 ponder (none)"},  // king takes rook in the book
  };
  for (const auto& c : cases) {
    BookEngine play(c.fen, c.move);
    // The clock would allow a long search; the book answers before any of it.
    EXPECT_EQ(play.go("wtime 60000 btime 60000"), std::vector<std::string>{c.reply}) << c.fen;
    play.engine.writeLine("quit");
    EXPECT_EQ(play.engine.waitExit(), 0);
    EXPECT_FALSE(quenmoor_test::readFile(play.directory.file("SearchLog.txt")).has_value());
  }
}

TEST(BookSearch, ABookMoveOutsideSearchmovesIsNotPlayed) {
  BookEngine play(StartFen, 0x031C);  // e2e4, which the search may not play
  const std::vector<std::string> reply = play.go("depth 2 searchmoves d2d4");
  ASSERT_GT(reply.size(), 1u);  // a search ran and reported
  EXPECT_EQ(reply.front().rfind("info ", 0), 0u) << reply.front();
  EXPECT_EQ(reply.back().rfind("bestmove d2d4 ponder ", 0), 0u) << reply.back();
}

TEST(BookSearch, AnInfiniteSearchDoesNotAskTheBook) {
  BookEngine play(StartFen, 0x031C);
  play.engine.writeLine("go infinite");
  // It searches: "info" lines come, and "bestmove" only after "stop".
  const std::vector<std::string> first =
      play.engine.readUntil([](const std::string& l) { return l.rfind("info ", 0) == 0; });
  ASSERT_FALSE(first.empty());
  for (const std::string& line : first) EXPECT_FALSE(isBestMove(line)) << line;
  play.engine.writeLine("stop");
  play.engine.readUntil(isBestMove);
  play.engine.writeLine("quit");
  EXPECT_EQ(play.engine.waitExit(), 0);
}

}  // namespace
