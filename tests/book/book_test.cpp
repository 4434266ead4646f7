// The book must find a position's entries by the format's published key, choose among them by
// weight, and turn the entry's move word into the engine's legal move, whatever the file holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/position.h"
#include "book/book.h"
#include "book/book_keys.h"
#include "movegen/notation.h"
#include "support/engine_process.h"
#include "support/engine_tables.h"

namespace {

using quenmoor_test::TemporaryDirectory;

// A position reached by moves from a FEN, with the records the moves need kept alive.
struct Game {
  Position position;
  std::deque<UndoInfo> records;

  explicit Game(const std::string& moves = "", const std::string& fen = StartFen) {
    initEngineTables();
    EXPECT_TRUE(position.setFromFen(fen));
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
      const Move m = parseMove(position, word);
      EXPECT_NE(m, NoMove) << word;
      if (m == NoMove) break;
      position.makeMove(m, records.emplace_back());
    }
  }
};

struct BookEntry {
  Key key;
  uint16_t move;
  uint16_t weight;
};

// Writes entries in the given order, every field big-endian, learning data zero.
std::string writeBook(const TemporaryDirectory& directory, const std::string& name,
                      const std::vector<BookEntry>& entries) {
  const std::string path = directory.file(name);
  std::ofstream out(path, std::ios::binary);
  auto put = [&](uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.put(char((value >> (8 * i)) & 0xFF));
  };
  for (const BookEntry& e : entries) {
    put(e.key, 8);
    put(e.move, 2);
    put(e.weight, 2);
    put(0, 4);
  }
  return path;
}

std::string moveText(Move m) { return uciMove(m, false); }

// Book words of start-position moves.
constexpr uint16_t E2E4 = 0x031C;
constexpr uint16_t D2D4 = 0x02DB;

TEST(BookKey, MatchesThePublishedValues) {
  const struct {
    const char* moves;
    Key key;
  } cases[] = {
      {"", 0x463B96181691FC9CULL},
      {"e2e4", 0x823C9B50FD114196ULL},
      {"e2e4 d7d5", 0x0756B94461C50FB0ULL},
      {"e2e4 d7d5 e4e5", 0x662FAFB965DB29D4ULL},
      // f6 counts: the e5 pawn stands beside the pawn that passed.
      {"e2e4 d7d5 e4e5 f7f5", 0x22A48B5A8E47FF78ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652A607CA3F242C1ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00FDD303C946BDD9ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3C8123EA7B067637ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5C3F9B829B279560ULL},
  };
  for (const auto& c : cases) {
    Game game(c.moves);
    EXPECT_EQ(bookKey(game.position), c.key) << "after \"" << c.moves << "\"";
  }
}

class BookFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(directory.path().empty()); }

  TemporaryDirectory directory;
  Game start;
  Key startKey = bookKey(start.position);
  Book book{0};
};

TEST_F(BookFiles, AnOnlyEntryAnswersProbeAfterProbe) {
  // The entry is also the file's last, so every probe reads past the end of the file.
  const std::string path = writeBook(directory, "one.bin", {{startKey, E2E4, 1}});
  for (int probe = 0; probe < 5; ++probe)
    EXPECT_EQ(moveText(book.probe(start.position, path, false)), "e2e4") << "probe " << probe;
}

TEST_F(BookFiles, FindsTheFirstOfAKeysEntriesAmongOthers) {
  // Keys on both sides of the start position's, and several entries of its own, so the binary
  // search must land on the first of them.
  std::vector<BookEntry> entries;
  for (Key k = 1; k <= 7; ++k) entries.push_back({k, D2D4, 1});
  entries.push_back({startKey, E2E4, 1});
  entries.push_back({startKey, D2D4, 0});
  entries.push_back({startKey, D2D4, 0});
  for (Key k = 1; k <= 6; ++k) entries.push_back({~Key(0) - k, D2D4, 1});
  const std::string path = writeBook(directory, "many.bin", entries);
  for (int probe = 0; probe < 5; ++probe)
    EXPECT_EQ(moveText(book.probe(start.position, path, false)), "e2e4");
  Game other("g1f3");
  EXPECT_EQ(book.probe(other.position, path, false), NoMove);
}

TEST_F(BookFiles, WeightsChooseTheEntry) {
  const std::string oneThenZero =
      writeBook(directory, "10.bin", {{startKey, E2E4, 1}, {startKey, D2D4, 0}});
  const std::string zeroAndZero =
      writeBook(directory, "00.bin", {{startKey, E2E4, 0}, {startKey, D2D4, 0}});
  for (int probe = 0; probe < 10; ++probe) {
    EXPECT_EQ(moveText(book.probe(start.position, oneThenZero, false)), "e2e4");
    EXPECT_EQ(moveText(book.probe(start.position, oneThenZero, true)), "e2e4");
    // Weight zero never wins a draw; the best pick still takes the heaviest, here the first.
    EXPECT_EQ(book.probe(start.position, zeroAndZero, false), NoMove);
    EXPECT_EQ(moveText(book.probe(start.position, zeroAndZero, true)), "e2e4");
  }
}

// Book words of further start-position moves.
constexpr uint16_t G1F3 = 0x0195;
constexpr uint16_t C2C4 = 0x029A;

TEST_F(BookFiles, BestBookMovePlaysTheHeaviestEntry) {
  const struct {
    const char* name;
    std::vector<BookEntry> entries;
    const char* expected;
  } cases[] = {
      // As books list them: a lighter entry that follows must not win a draw of its own.
      {"heaviest first", {{startKey, E2E4, 12}, {startKey, D2D4, 11}, {startKey, G1F3, 4}},
       "e2e4"},
      {"heaviest last", {{startKey, D2D4, 1}, {startKey, G1F3, 3}, {startKey, E2E4, 5}}, "e2e4"},
      {"heaviest inside", {{startKey, D2D4, 2}, {startKey, C2C4, 9}, {startKey, G1F3, 8}},
       "c2c4"},
      {"equal weights", {{startKey, G1F3, 3}, {startKey, D2D4, 7}, {startKey, E2E4, 7},
                         {startKey, C2C4, 7}},
       "d2d4"},
      {"largest weight", {{startKey, C2C4, 65534}, {startKey, E2E4, 65535}}, "e2e4"},
  };
  for (const auto& c : cases) {
    const std::string path = writeBook(directory, std::string(c.name) + ".bin", c.entries);
    for (int probe = 0; probe < 50; ++probe)
      ASSERT_EQ(moveText(book.probe(start.position, path, true)), c.expected) << c.name;
  }
}

TEST_F(BookFiles, WithoutBestBookMoveTheDrawIsTheWeightedOne) {
  // Each entry replaces the choice so far when the low 32 bits of its draw, modulo the
  // running sum of weights, fall below its weight; a book skipping no draws uses the
  // generator's sequence from its first number. Books drawn from before Best Book Move existed
  // gave these first choices, and must go on giving them.
  const std::vector<BookEntry> entries = {{startKey, G1F3, 3}, {startKey, D2D4, 0},
                                          {startKey, E2E4, 5}, {startKey, C2C4, 2}};
  const std::string path = writeBook(directory, "weighted.bin", entries);
  const std::vector<std::string> firstChoices = {
      "e2e4", "e2e4", "g1f3", "e2e4", "e2e4", "e2e4", "g1f3", "c2c4",
      "c2c4", "g1f3", "c2c4", "e2e4", "g1f3", "e2e4", "e2e4", "e2e4"};
  std::map<std::string, int> counts;
  for (int probe = 0; probe < 300; ++probe) {
    const std::string chosen = moveText(book.probe(start.position, path, false));
    ++counts[chosen];
    if (probe < int(firstChoices.size())) {
      ASSERT_EQ(chosen, firstChoices[probe]) << "probe " << probe;
    }
  }
  // Every entry with a weight comes up; the one of weight 0 never does.
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts.count("d2d4"), 0u);
}

TEST_F(BookFiles, DrawsInProportionToWeight) {
  const std::string path =
      writeBook(directory, "31.bin", {{startKey, E2E4, 3}, {startKey, D2D4, 1}});
  std::map<std::string, int> counts;
  for (int probe = 0; probe < 400; ++probe)
    ++counts[moveText(book.probe(start.position, path, false))];
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_GT(counts["e2e4"], 2 * counts["d2d4"]);
  EXPECT_GT(counts["d2d4"], 0);
}

TEST_F(BookFiles, MapsCastlingAndPromotionWords) {
  const std::string castlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const std::string promotionFen = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
  const struct {
    std::string fen;
    std::string moves;
    uint16_t word;
    std::string expected;  // "" for no move
    bool castling = false;
  } cases[] = {
      // King takes own rook, printed as the king's two-square step.
      {castlingFen, "", 0x0107, "e1g1", true},
      {castlingFen, "", 0x0100, "e1c1", true},
      {castlingFen, "a1b1", 0x0F3F, "e8g8", true},
      {castlingFen, "a1b1", 0x0F38, "e8c8", true},
      {promotionFen, "", 0x1D3C, "e7e8n"},
      {promotionFen, "", 0x2D3C, "e7e8b"},
      {promotionFen, "", 0x3D3C, "e7e8r"},
      {promotionFen, "", 0x4D3C, "e7e8q"},
      // No promotion piece: the plain move is not legal, and a promotion is not it.
      {promotionFen, "", 0x0D3C, ""},
      // A promotion field beyond the queen names no piece.
      {promotionFen, "", 0x5D3C, ""},
      {promotionFen, "", 0x7D3C, ""},
      // A move that is not legal in the position.
      {StartFen, "", 0x0324, ""},
  };
  int index = 0;
  for (const auto& c : cases) {
    Game game(c.moves, c.fen);
    const std::string name = "word" + std::to_string(index++) + ".bin";
    const std::string path = writeBook(directory, name, {{bookKey(game.position), c.word, 1}});
    const Move m = book.probe(game.position, path, false);
    EXPECT_EQ(m == NoMove ? "" : moveText(m), c.expected) << std::hex << c.word;
    EXPECT_EQ(isCastling(m), c.castling) << c.expected;
  }
}

TEST_F(BookFiles, UnreadableFilesGiveNoMoveAndTheGoodOneReopens) {
  const std::string good = writeBook(directory, "good.bin", {{startKey, E2E4, 1}});
  const std::string empty = writeBook(directory, "empty.bin", {});
  const std::string shortFile = directory.file("short.bin");
  std::ofstream(shortFile) << "fifteen bytes..";
  const std::string folder = directory.file("folder.bin");
  std::filesystem::create_directory(folder);
  const std::string link = directory.file("link.bin");
  std::filesystem::create_symlink(good, link);

  for (const std::string& bad : {directory.file("missing.bin"), empty, shortFile, folder}) {
    EXPECT_EQ(book.probe(start.position, bad, false), NoMove) << bad;
    EXPECT_EQ(moveText(book.probe(start.position, good, false)), "e2e4") << "after " << bad;
  }
  EXPECT_EQ(moveText(book.probe(start.position, link, false)), "e2e4");

  // A missing file is tried again at every probe, so it is read once it appears.
  const std::string late = directory.file("late.bin");
  EXPECT_EQ(book.probe(start.position, late, false), NoMove);
  std::filesystem::copy_file(good, late);
  EXPECT_EQ(moveText(book.probe(start.position, late, false)), "e2e4");
}

TEST_F(BookFiles, AFifoIsNotOpened) {
  const std::string fifo = directory.file("fifo.bin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::future<Move> answer =
      std::async(std::launch::async, [&] { return book.probe(start.position, fifo, false); });
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The probe is stuck opening the FIFO for reading: a writer lets it go on.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "opening a FIFO blocked the probe";
  }
  EXPECT_EQ(answer.get(), NoMove);
}

// Debian's gnuchess-book package installs a real book; its start-position entries are known.
TEST(RealBook, AnswersTheStartPositionWithItsMoves) {
  const std::string path = "/usr/share/games/gnuchess/book.bin";
  if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " is not installed";
  ASSERT_EQ(std::filesystem::file_size(path), 180358u * 16);

  const std::set<std::string> startMoves = {"e2e4", "d2d4", "g1f3", "c2c4", "g2g3",
                                            "b2b3", "f2f4", "b1c3", "b2b4", "e2e3",
                                            "d2d3", "g2g4", "a2a3"};
  Game start;
  Book book(0);
  std::map<std::string, int> counts;
  for (int probe = 0; probe < 1000; ++probe)
    ++counts[moveText(book.probe(start.position, path, false))];
  for (const auto& [move, count] : counts) EXPECT_TRUE(startMoves.count(move)) << move;
  // Weights 12135, 11257, 3745 and 3294 of 30767: all four come up in a thousand draws.
  for (const char* move : {"e2e4", "d2d4", "g1f3", "c2c4"}) EXPECT_GT(counts[move], 0) << move;
  EXPECT_GT(counts["e2e4"] + counts["d2d4"], counts["g1f3"] + counts["c2c4"]);

  // Its heaviest entry comes first: e2e4, every time.
  for (int probe = 0; probe < 100; ++probe)
    ASSERT_EQ(moveText(book.probe(start.position, path, true)), "e2e4") << "probe " << probe;

  // Deeper positions of the book answer with legal moves of their own.
  for (const char* moves : {"e2e4", "e2e4 e7e5", "d2d4 d7d5 c2c4", "e2e4 c7c5 g1f3"}) {
    Game game(moves);
    EXPECT_NE(book.probe(game.position, path, false), NoMove) << moves;
  }
}

}  // namespace
