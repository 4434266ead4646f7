// The "position" and "go" commands, and the "d" and "key" texts.

#include "uci/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "uci/options.h"
#include "uci/uci.h"
#include "support/engine_tables.h"

namespace {

// Runs the "position" command through setUpPosition and the "go" command through parseGo, then
// checks the texts that describe a position. A test starts from the start position with no record
// stack, and its calls to run act on the same position and states, so a later command meets what
// an earlier one left. The position's undo chain ends in records owned by states, which is why the
// two are checked together. The "go" tests only read the position, which supplies the side to
// move, the notation and the moves that "searchmoves" words are matched against.
class SetupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A local static is initialised once, so the tables are built a single time however often this
    // is called; the comma expression gives the void call a value to store.
    static const bool ready = (initEngineTables(), true);
    (void)ready;
  }

  void SetUp() override { ASSERT_TRUE(position.setFromFen(StartFen)); }

  // An empty result does not prove that a position was set up: an unknown form such as "start"
  // gives it too. Text comes back when a FEN is refused.
  std::optional<std::string> run(const std::string& line, bool chess960 = false) {
    std::istringstream arguments(line);
    return setUpPosition(position, states, arguments, chess960);
  }

  // The pointer is null until a command has made a stack, and that counts as zero records.
  size_t recordCount() const { return states ? states->size() : 0; }

  Position position;
  // Owns the records that position.undoInfo() points into, so it has to live as long as the
  // position stands on them.
  std::unique_ptr<StateStack> states;
};

TEST_F(SetupTest, PositionCommandSetsUpAndPlaysUpToTheFirstBadMove) {
  struct Case {
    const char* line;
    bool chess960;
    const char* fen;
    // One record for each move played, so this also tells at which word the reading stopped.
    size_t records;
  };
  // In the row with e2e4 twice, the second is no move for Black, so reading stops there: d7d5
  // would be legal but is not played, and one record remains. In the last row e1g1 is no castling
  // move in Chess960, so nothing is played, and the rights print as rook files, HAha.
  const Case cases[] = {
      {"startpos", false, StartFen, 0},
      {"startpos moves e2e4 e7e5", false,
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 2},
      // The word after "startpos" is skipped whatever it is; e7e5 is then not White's move.
      {"startpos e2e4 e7e5", false, StartFen, 0},
      {"startpos moves e2e4 e2e4 d7d5", false,
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1},
      {"startpos moves g1f3 nonsense g8f6", false,
       "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", 1},
      {"fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", 0},
      {"fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves", false, "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", 0},
      {"fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8Q", false,
       "4Q3/8/8/8/8/8/k7/4K3 b - - 0 1", 1},
      // Castling as the king's step in standard notation, as king takes rook in Chess960.
      {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1", false,
       "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", 1},
      {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1", false,
       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0},
      {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8", true,
       "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2", 2},
      {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1", true,
       "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.line, c.chess960), std::nullopt) << c.line;
    EXPECT_EQ(position.toFen(), c.fen) << c.line;
    EXPECT_EQ(recordCount(), c.records) << c.line;
    EXPECT_TRUE(position.isConsistent()) << c.line;
  }
}

TEST_F(SetupTest, UnknownFormOrRefusedFenChangesNothing) {
  // A good command comes first so that there is a stack, a record and a changed board for the
  // refused ones to damage.
  ASSERT_EQ(run("startpos moves e2e4"), std::nullopt);
  // Kept by address, since an equal number of records would not tell the old stack from a
  // replacement.
  const StateStack* stack = states.get();
  const std::string fen = position.toFen();
  const Key key = position.positionKey();

  EXPECT_EQ(run("start"), std::nullopt);
  EXPECT_EQ(run(""), std::nullopt);
  // Without kings the position cannot be searched: the reason comes back instead.
  const std::optional<std::string> refusal = run("fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4");
  // Asserted rather than expected, because the next line dereferences the optional.
  ASSERT_TRUE(refusal.has_value());
  EXPECT_FALSE(refusal->empty());
  EXPECT_TRUE(run("fen").has_value());
  EXPECT_TRUE(run("fen moves e2e4").has_value());

  EXPECT_EQ(states.get(), stack);
  EXPECT_EQ(recordCount(), 1u);
  EXPECT_EQ(position.toFen(), fen);
  EXPECT_EQ(position.positionKey(), key);
  // The record of e2e4 is still the one the position stands on.
  EXPECT_EQ(position.undoInfo(), &states->back());
}

// A long move list pushes many records. Each record points at the one before and the
// position at the last, so the records must stay where they were pushed: walking back through
// the chain must meet the keys of the game in reverse, and repetitions must be found.
TEST_F(SetupTest, RecordsOfALongGameStayWhereTheyWerePushed) {
  // The fixed seed repeats the same choices on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  Position replay;
  ASSERT_TRUE(replay.setFromFen(StartFen));
  // Sized before the first move: the records are linked by address, and a vector growing during
  // the game would move them.
  std::vector<UndoInfo> replayRecords(300);
  // Holds the key before any move as well, so it is always one longer than the number of moves
  // played.
  std::vector<Key> keys{replay.positionKey()};
  std::string line = "startpos moves";
  for (int ply = 0; ply < 300; ++ply) {
    const MoveList moves(replay);
    // The game may end before 300 plies, so the checks below count from keys and not from 300.
    if (moves.empty()) break;
    const Move m = moves.begin()[random() % moves.size()].move;
    line += ' ';
    line += uciMove(m, false);
    replay.makeMove(m, replayRecords[ply]);
    keys.push_back(replay.positionKey());
  }

  ASSERT_EQ(run(line), std::nullopt);
  ASSERT_EQ(recordCount(), keys.size() - 1);
  const UndoInfo* record = position.undoInfo();
  // Visits the last key first and key 0 last. A game of 300 moves has 301 keys but 300 pushed
  // records, so the walk takes one step more than the stack holds, to the record of the starting
  // position, whose prior is null.
  for (size_t i = keys.size(); i-- > 0; record = record->prior) {
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->positionKey, keys[i]) << "ply " << i;
  }
  EXPECT_EQ(record, nullptr);

  // Both knights go out and back, so the start position stands again after four plies. Finding
  // that means walking back through the records, and this single recurrence already counts as a
  // draw.
  ASSERT_EQ(run("startpos moves g1f3 g8f6 f3g1 f6g8"), std::nullopt);
  EXPECT_TRUE(position.isDraw());
}

// The command on an engine's own position and records, which the engine's "UCI_Chess960"
// option reads in its notation.
TEST_F(SetupTest, PositionCommandReadsTheChess960OptionAndReportsRefusals) {
  std::istringstream input;
  std::ostringstream captured, errors;
  SessionSettings settings;
  settings.processors = 1;
  UciSession engine(input, captured, errors, settings);
  captured.str("");  // the identification line

  engine.execute("position fen 8/8/8/8/8/8/8/8 w - - 0 1");
  engine.options()["UCI_Chess960"].assign("true");
  engine.execute("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1");
  // Switched off before the checks: the FEN below still shows Black's rights as "ha", so the
  // position keeps the notation it was set up with.
  engine.options()["UCI_Chess960"].assign("false");

  const std::string output = captured.str();
  // Searching backwards from index 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(output.rfind("info string ", 0), 0u) << output;
  // One line for two commands: the refusal is reported and the accepted position prints nothing.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  const LoopPosition& loop = engine.loopPosition();
  EXPECT_EQ(loop.position.toFen(), "r3k2r/8/8/8/8/8/8/R4RK1 b ha - 1 1");
  ASSERT_TRUE(loop.setupStates);
  EXPECT_EQ(loop.setupStates->size(), 1u);
  EXPECT_EQ(loop.position.undoInfo(), &loop.setupStates->back());
}

// ---------------------------------------------------------------------------------------------
// go

SearchRequest go(const Position& position, const std::string& line) {
  std::istringstream arguments(line);
  return parseGo(position, arguments, SearchSettings());
}

TEST_F(SetupTest, GoReadsEveryLimit) {
  const SearchRequest all = go(position,
      "wtime 1 btime 2 winc 3 binc 4 movestogo 5 depth 6 nodes 7 movetime 8 infinite ponder");
  const SearchLimits& l = all.limits;
  EXPECT_EQ(l.time[White], 1);
  EXPECT_EQ(l.time[Black], 2);
  EXPECT_EQ(l.increment[White], 3);
  EXPECT_EQ(l.increment[Black], 4);
  EXPECT_EQ(l.movesToGo, 5);
  EXPECT_EQ(l.depth, 6);
  EXPECT_EQ(l.nodes, 7);
  EXPECT_EQ(l.moveTime, 8);
  // "infinite" and "ponder" take no number; their presence alone sets the limit to 1.
  EXPECT_EQ(l.infinite, 1);
  EXPECT_EQ(l.ponder, 1);
  EXPECT_TRUE(all.searchMoves.empty());
}

// The request leaves parseGo whole: the settings it was given and the facts of its root, which
// the search reads as they were at the "go".
TEST_F(SetupTest, GoBuildsTheWholeRequest) {
  Position chess960;
  ASSERT_TRUE(chess960.setFromFen(
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR b HFhf - 2 9", true));
  SearchSettings settings;
  settings.multiPV = 3;
  settings.evaluation = EvaluationKind::Network;
  std::istringstream arguments("depth 4 searchmoves e7e5 d8e7");
  const SearchRequest request = parseGo(chess960, arguments, settings);
  // Comes from the position, which was set up with the Chess960 flag; no option is passed to
  // parseGo.
  EXPECT_TRUE(request.chess960);
  EXPECT_EQ(request.sideToMove, Black);
  EXPECT_EQ(request.settings.multiPV, 3);
  EXPECT_EQ(request.settings.evaluation, EvaluationKind::Network);
  EXPECT_EQ(request.limits.depth, 4);
  // Shows only that two words were taken, since a word that matches no move also adds an entry.
  EXPECT_EQ(request.searchMoves.size(), 2u);

  const SearchRequest plain = go(position, "depth 4");
  EXPECT_FALSE(plain.chess960);
  EXPECT_EQ(plain.sideToMove, White);
}

TEST_F(SetupTest, GoOnlyUsesTheClockWithoutOtherLimits) {
  const SearchRequest clock = go(position, "wtime 60000 btime 50000");
  EXPECT_EQ(clock.limits.time[White], 60000);
  EXPECT_EQ(clock.limits.time[Black], 50000);
  EXPECT_EQ(clock.limits.movesToGo, 0);
  EXPECT_TRUE(clock.limits.usesTimeManagement());
  // Pondering does not rule out the clock, unlike the limits in the loop below.
  EXPECT_TRUE(go(position, "ponder wtime 5 btime 5").limits.usesTimeManagement());
  for (const char* line : {"wtime 5 depth 5", "nodes 1000", "movetime 100", "infinite"})
    EXPECT_FALSE(go(position, line).limits.usesTimeManagement()) << line;
  // A bare "go" is a search on an empty clock.
  EXPECT_TRUE(go(position, "").limits.usesTimeManagement());
}

TEST_F(SetupTest, GoMateRunsOnTheClockOnlyWhenOneIsGiven) {
  struct Case {
    const char* line;
    int mate;
    bool clock;
  };
  // A clock word on either side of "mate" brings the clock in, and an increment alone is enough,
  // but a depth still rules it out. Zero and negative counts are read as no mate limit, so those
  // rows behave like a bare "go".
  const Case cases[] = {{"mate 3", 3, false},         {"mate 3 wtime 1000", 3, true},
                        {"binc 100 mate 2", 2, true}, {"mate 2 depth 4", 2, false},
                        {"mate 0", 0, true},          {"mate -2", 0, true}};
  for (const Case& c : cases) {
    const SearchLimits limits = go(position, c.line).limits;
    EXPECT_EQ(limits.mate, c.mate) << c.line;
    EXPECT_EQ(limits.usesTimeManagement(), c.clock) << c.line;
  }
  // Mate in N moves is a score of at most 2N - 1 plies from the root, for the side to move.
  SearchLimits mateInTwo;
  // For N = 2 the bound is 2 * 2 - 1 = 3 plies: mateIn(3) passes and mateIn(5) does not. A mate
  // against the side to move or an ordinary score such as 500 never counts, nor does any score
  // while mate is 0.
  mateInTwo.mate = 2;
  EXPECT_TRUE(mateInTwo.mateFound(mateIn(1)));
  EXPECT_TRUE(mateInTwo.mateFound(mateIn(3)));
  EXPECT_FALSE(mateInTwo.mateFound(mateIn(5)));
  EXPECT_FALSE(mateInTwo.mateFound(matedIn(2)));
  EXPECT_FALSE(mateInTwo.mateFound(500));
  EXPECT_FALSE(SearchLimits().mateFound(mateIn(1)));
}

TEST_F(SetupTest, GoStopsReadingAtABadNumber) {
  struct Case {
    const char* line;
    int wtime, btime, depth, nodes;
  };
  // A number too large for an int is stored as the nearest limit but still fails the stream, so
  // the depth after it stays 0. In "7x" the 7 is read cleanly and the "x" left behind is skipped
  // as an unknown word, so btime is still read.
  const Case cases[] = {
      {"", 0, 0, 0, 0},
      {"depth 3 depth 9", 0, 0, 9, 0},
      {"foo depth 4 bar", 0, 0, 4, 0},
      {"wtime abc btime 5", 0, 0, 0, 0},
      {"btime 5 wtime", 0, 5, 0, 0},
      {"wtime 7x btime 5", 7, 5, 0, 0},
      {"nodes 99999999999 depth 4", 0, 0, 0, INT_MAX},
      {"nodes -99999999999 depth 4", 0, 0, 0, INT_MIN},
      {"wtime -20 depth 2", -20, 0, 2, 0},
  };
  for (const Case& c : cases) {
    const SearchLimits limits = go(position, c.line).limits;
    EXPECT_EQ(limits.time[White], c.wtime) << c.line;
    EXPECT_EQ(limits.time[Black], c.btime) << c.line;
    EXPECT_EQ(limits.depth, c.depth) << c.line;
    EXPECT_EQ(limits.nodes, c.nodes) << c.line;
  }
}

TEST_F(SetupTest, SearchMovesTakeEveryRemainingWord) {
  EXPECT_EQ(go(position, "searchmoves e2e4 d2d4").searchMoves,
            (std::vector<Move>{makeMove(SqE2, SqE4), makeMove(SqD2, SqD4)}));
  // Words that name no legal move stay in the list as NoMove instead of being dropped, so the list
  // is not empty and differs from a "go" without "searchmoves".
  EXPECT_EQ(go(position, "searchmoves e2e5 x").searchMoves, (std::vector<Move>{NoMove, NoMove}));
  // The second "depth 5" is taken as two move words, which gives the two NoMove entries and leaves
  // the depth at 2.
  const SearchRequest mixed = go(position, "depth 2 searchmoves g1f3 depth 5");
  EXPECT_EQ(mixed.limits.depth, 2);
  EXPECT_EQ(mixed.searchMoves, (std::vector<Move>{makeMove(SqG1, SqF3), NoMove, NoMove}));
}

// ---------------------------------------------------------------------------------------------
// "d" and "key"

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  // getline adds no empty last line for a closing newline, so the row count is the same with or
  // without one.
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

TEST_F(SetupTest, BoardDiagram) {
  const std::vector<std::string> rows = lines(boardDiagram(position));
  // An empty line, then nine separators around eight ranks, then the FEN and key lines.
  ASSERT_EQ(rows.size(), 1u + 17u + 2u);
  EXPECT_EQ(rows[0], "");
  const std::string separator = "+---+---+---+---+---+---+---+---+";
  for (size_t i = 1; i <= 17; i += 2) EXPECT_EQ(rows[i], separator);
  EXPECT_EQ(rows[2], "| r | n | b | q | k | b | n | r |");
  EXPECT_EQ(rows[4], "| p | p | p | p | p | p | p | p |");
  // Rank r stands in row 2 * (9 - r), so this is rank 6. Empty dark squares show a dot and light
  // ones a blank: a6 is light, while a5, which opens row 8, is dark.
  EXPECT_EQ(rows[6], "|   | . |   | . |   | . |   | . |");
  EXPECT_EQ(rows[8], "| . |   | . |   | . |   | . |   |");
  EXPECT_EQ(rows[14], "| P | P | P | P | P | P | P | P |");
  EXPECT_EQ(rows[16], "| R | N | B | Q | K | B | N | R |");
  EXPECT_EQ(rows[18], std::string("Fen is: ") + StartFen);
  EXPECT_EQ(rows[19], "Key is: " + std::to_string(position.positionKey()));
}

TEST_F(SetupTest, KeysInHexadecimal) {
  ASSERT_EQ(run("fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), std::nullopt);
  // Three 64-bit keys take at most 16 digits each, which with the labels and line breaks comes to
  // under 80 characters.
  char expected[128];
  std::snprintf(expected, sizeof expected, "key: %llx\nmaterial key: %llx\npawn key: %llx",
                static_cast<unsigned long long>(position.positionKey()),
                static_cast<unsigned long long>(position.materialSignature()),
                static_cast<unsigned long long>(position.pawnsKey()));
  // The exact comparison also fixes the form: lower-case digits, no leading zeros or prefix, and
  // no newline at the end.
  EXPECT_EQ(keysText(position), expected);
}

}  // namespace
