// The alpha-beta and quiescence searches on one thread: mates of known length, the pruning
// rules at the edges where they switch on or off, the threat rules on hand-made positions,
// determinism, and what a stopped search leaves behind.
#include "search/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/notation.h"
#include "search/history.h"
#include "search/search_limits.h"
#include "search/search_context.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/stop_control.h"
#include "search/tables.h"
#include "search/tt.h"
#include "support/fixed_depth_search.h"
#include "support/engine_tables.h"
#include "search/search_worker.h"
#include "support/request.h"

namespace {

constexpr int SmallHash = 4;
// Thread-sanitised runs shadow every byte the table touches, so they size the large table
// down; every other build uses the full 1024 MB.
#if defined(__SANITIZE_THREAD__)
constexpr int LargeHash = 64;
#else
constexpr int LargeHash = 1024;
#endif

Square squareAt(const char* text) { return makeSquare(text[0] - 'a', text[1] - '1'); }
// A plain move word from coordinate text, legal or not: the threat rules take any word.
Move word(const char* text) { return makeMove(squareAt(text), squareAt(text + 2)); }

class SearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initEngineTables();
    worker = std::make_unique<SearchWorker>();
    worker->searchFor(state);
  }
  static void TearDownTestSuite() { worker.reset(); }

  // The search state the suite's worker searches with.
  inline static SearchContext state;

  void SetUp() override {
    state.resources().table().resize(SmallHash);
    state.resources().table().clear();
    state.resources().history().clear();
    state.beginSearch(SearchRequest());
    state.stop().start(false, false);
    std::memset(stack, 0, sizeof(stack));
    stack[0].moveMade = NullMove;
  }
  void TearDown() override { state.beginSearch(SearchRequest()); }

  // A position searched on the fixture's worker, whose node count starts afresh with it.
  static Position at(const std::string& fen, bool chess960 = false) {
    worker->nodes().reset();
    Position pos;
    const FenStatus status = pos.setFromFen(fen, chess960);
    EXPECT_TRUE(status.ok) << fen << ": " << status.reason;
    return pos;
  }

  static Value staticEvalOf(const Position& pos) {
    Value margin = 0;
    return evaluate(pos, margin, worker->evaluationCaches());
  }

  // The node searched directly sits at ply 1, below a sentinel parent that passed.
  SearchStackEntry* node() { return stack + 1; }

  static inline std::unique_ptr<SearchWorker> worker;
  SearchStackEntry stack[SearchStackSize];
};

// ---- Mates of known length ---------------------------------------------------------------

struct MateCase {
  const char* fen;
  bool chess960;
  int moves;       // mate in this many moves
  int depth;       // fixed depth in plies that finds it
  const char* firstMove;  // the only mating first move, or nullptr when several mate
};

// Lengths checked by an exhaustive mate solver.
const MateCase MateCases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", false, 1, 3, "a1a8"},
    // Castling long mates along the d-file: the king stands on b1 next to its rook.
    {"2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1", true, 1, 3, "b1a1"},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", false, 2, 5, nullptr},
    {"4k3/8/8/8/8/8/8/R3K2R w HA - 0 1", true, 2, 5, nullptr},
    {"k7/8/8/3K4/8/8/8/7R w - - 0 1", false, 3, 7, nullptr},
    // Philidor's smothered mate: Nf7+ Kg8 Nh6+ Kh8 Qg8+ Rxg8 Nf7.
    {"4r2k/6pp/8/3Q2N1/8/8/5PPP/6K1 w - - 0 1", false, 4, 9, "g5f7"},
};

TEST_F(SearchTest, MatesOfKnownLengthAtBothTableSizes) {
  for (const int megabytes : {SmallHash, LargeHash}) {
    state.resources().table().resize(megabytes);
    for (const MateCase& c : MateCases) {
      SCOPED_TRACE(std::string(c.fen) + " hash " + std::to_string(megabytes));
      state.resources().table().clear();
      state.resources().history().clear();
      Position pos = at(c.fen, c.chess960);
      const FixedDepthResult attacker = searchToDepth(*worker, pos, c.depth);
      // The root is ply 1: a mate in n moves is delivered at ply 2n + 1.
      EXPECT_EQ(attacker.score, mateIn(2 * c.moves));
      ASSERT_FALSE(attacker.line.empty());
      if (c.firstMove) {
        EXPECT_EQ(uciMove(attacker.line[0], c.chess960), c.firstMove);
      }

      // After the first move the defender sees itself mated one move sooner.
      UndoInfo record;
      pos.makeMove(attacker.line[0], record);
      Position defenderView = pos;
      state.resources().table().clear();
      state.resources().history().clear();
      const FixedDepthResult defender = searchToDepth(*worker, defenderView, c.depth);
      EXPECT_EQ(defender.score, matedIn(2 * c.moves - 1));
    }
  }
  state.resources().table().resize(SmallHash);
}

// ---- Pruning rules at the edges ------------------------------------------------------------

TEST_F(SearchTest, StaticNullMoveAtDepthSixButNotAtEight) {
  // White is a queen up by the static evaluation, but the queen hangs to exd4: only a search
  // that makes moves (or passes) finds out.
  const char* fen = "rnb1kbnr/pppp1ppp/8/4p3/3Q4/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1";
  Position pos = at(fen);
  const Value eval = staticEvalOf(pos);
  const Value beta = eval - futilityMargin(6, 0) - 100;

  EXPECT_EQ(search<NonPvNode>(*worker, pos, node(), beta - 1, beta, 6), eval - 605);
  EXPECT_EQ(worker->nodes().value(), 0u);

  state.resources().table().clear();
  Position deeper = at(fen);
  const Value v = search<NonPvNode>(*worker, deeper, node(), beta - 1, beta, 8);
  EXPECT_GT(worker->nodes().value(), 0u);
  EXPECT_NE(v, eval - 605);
}

TEST_F(SearchTest, NullMoveReductionAtDepthTwenty) {
  // The null move's search leaves its entry, at its own depth, in the position with the other
  // side to move, which nothing else in the tree reaches. Black has no queen, so passing
  // still fails high.
  const char* fen = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* passedFen = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";
  const Depth depth = 20;
  struct Case {
    Value belowEval;  // beta = static evaluation - this
    Depth reduction;
  };
  for (const Case c : {Case{50, 11}, Case{300, 13}}) {
    SCOPED_TRACE(c.reduction);
    state.resources().table().clear();
    state.resources().history().clear();
    Position pos = at(fen);
    const Value beta = staticEvalOf(pos) - c.belowEval;
    EXPECT_GE(search<NonPvNode>(*worker, pos, node(), beta - 1, beta, depth), beta);
    const TableEntry* entry = state.resources().table().probe(at(passedFen).positionKey());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth(), depth - c.reduction);
  }
}

TEST_F(SearchTest, NullMoveThatFindsAMateClaimsOnlyBeta) {
  // If White passes, Black must play Kg8 and Ra8 mates. The table names both moves, so that
  // the null move's search tries them first and sees the mate.
  const char* fen = "7k/8/6K1/8/8/8/8/R7 w - - 0 1";
  const auto suggestMoves = [] {
    state.resources().table().clear();
    state.resources().history().clear();
    const Position passed = at("7k/8/6K1/8/8/8/8/R7 b - - 0 1");
    const Position afterReply = at("6k1/8/6K1/8/8/8/8/R7 w - - 0 1");
    for (const auto& [pos, move] : {std::pair{passed, word("h8g8")}, {afterReply, word("a1a8")}}) {
      Value margin = 0;
      const Value eval = evaluate(pos, margin, worker->evaluationCaches());
      state.resources().table().store(pos.positionKey(), NoValue, NoBound, NoDepth, move, eval,
                                      margin);
    }
  };
  Position pos = at(fen);
  const Value beta = staticEvalOf(pos) - 50;  // close enough for the smaller reduction
  // Deep enough that White's reply is searched, not stood pat on.
  const Depth depth = 13;
  const Depth nullDepth = depth - (6 + depth / 4);

  // The null move's own search, Black to move, runs into the mate.
  suggestMoves();
  Position passed = at("7k/8/6K1/8/8/8/8/R7 b - - 0 1");
  SearchStackEntry other[SearchStackSize] = {};
  other[0].moveMade = NullMove;
  const Value nullView = search<NonPvNode>(*worker, passed, other + 1, -beta, -beta + 1, nullDepth);
  ASSERT_LE(nullView, MatedInMaxPlyValue) << "the pass must run into a mate";

  suggestMoves();
  EXPECT_EQ(search<NonPvNode>(*worker, pos, node(), beta - 1, beta, depth), beta);
}

struct CutoffCase {
  const char* what;
  Value stored;  // in search form, at ply 1
  BoundKind bound;
  Depth entryDepth;
  Depth nodeDepth;
  bool quiescenceNode;
  Value beta;
  bool cuts;
};

TEST_F(SearchTest, TableCutoffsByDepthBoundAndMateScore) {
  const CutoffCase cases[] = {
      {"deep enough lower bound", 500, LowerBound, 10, 10, false, 100, true},
      {"too shallow", 500, LowerBound, 4, 10, false, 100, false},
      {"mate lower bound at any depth", mateIn(7), LowerBound, 2, 10, false, 100, true},
      {"mated upper bound at any depth", matedIn(7), UpperBound, 2, 10, false, 100, true},
      {"mate on the wrong side of beta", mateIn(7), UpperBound, 2, 10, false, 100, false},
      {"no bound", 500, NoBound, 20, 10, false, 100, false},
      {"quiescence: depth -4 entry at depth 0", 500, LowerBound, -4, 0, true, 100, false},
      {"quiescence: depth -2 entry at depth 0", 500, LowerBound, -2, 0, true, 100, true},
      {"quiescence: mate beyond the window", mateIn(9), LowerBound, -4, 0, true, 100, true},
  };
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  for (const CutoffCase& c : cases) {
    SCOPED_TRACE(c.what);
    state.resources().table().clear();
    Position pos = at(fen);
    Value margin = 0;
    const Value eval = evaluate(pos, margin, worker->evaluationCaches());
    state.resources().table().store(pos.positionKey(), toTableValue(c.stored, 1), c.bound,
                                c.entryDepth, NoMove, eval, margin);
    const Value v = c.quiescenceNode
                        ? quiescence<false>(*worker, pos, node(), c.beta - 1, c.beta, c.nodeDepth)
                        : search<NonPvNode>(*worker, pos, node(), c.beta - 1, c.beta, c.nodeDepth);
    if (c.cuts) {
      EXPECT_EQ(v, c.stored);
      EXPECT_EQ(worker->nodes().value(), 0u);
    } else {
      EXPECT_NE(v, c.stored);
    }
  }
}

TEST_F(SearchTest, NodeInCheckSearchesAndRecordsNoHistory) {
  // White, two queens up, is in check: no static null move, and the quiet evasion that
  // refutes the low beta teaches neither the killers nor the history.
  Position pos = at("4r1k1/8/8/8/8/8/8/QQ2K3 w - - 0 1");
  const Value beta = -1000;
  const Value v = search<NonPvNode>(*worker, pos, node(), beta - 1, beta, OnePly);
  EXPECT_GE(v, beta);
  EXPECT_GT(worker->nodes().value(), 0u);
  EXPECT_EQ(node()->killerMoves[0], NoMove);
  for (int piece = 0; piece < 16; ++piece)
    for (Square s = SqA1; s <= SqH8; ++s)
      ASSERT_EQ(state.resources().history().value(Piece(piece), s), 0);
}

TEST_F(SearchTest, QuiescenceDrawRules) {
  struct Case {
    const char* what;
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      // Mated by the move that reached the fiftieth: still mate.
      {"mated at fifty moves", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", false},
      {"fifty moves, not in check", "6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 80", true},
      {"king and bishop", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
      {"king and rook", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.resources().table().clear();
    Position pos = at(c.fen);
    const Value v = quiescence<false>(*worker, pos, node(), -InfiniteValue, InfiniteValue, 0);
    if (c.draw) {
      EXPECT_EQ(v, DrawValue);
      EXPECT_EQ(worker->nodes().value(), 0u);
    } else {
      EXPECT_NE(v, DrawValue);
    }
  }
  state.resources().table().clear();
  Position mated = at("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80");
  EXPECT_EQ(quiescence<true>(*worker, mated, node(), -InfiniteValue, InfiniteValue, 0), matedIn(1));
}

TEST_F(SearchTest, QuietChecksOnlyInTheFirstTwoQuiescencePlies) {
  const char* fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra8 mates
  for (const Depth depth : {0, -2, -4, -6}) {
    SCOPED_TRACE(depth);
    state.resources().table().clear();
    Position pos = at(fen);
    const Value v = quiescence<true>(*worker, pos, node(), -InfiniteValue, InfiniteValue, depth);
    if (depth >= -2) EXPECT_EQ(v, mateIn(2));
    else EXPECT_EQ(v, staticEvalOf(pos));
  }
}

TEST_F(SearchTest, DeepQuiescenceFollowsOnlyTheRecapture) {
  // exd5 wins the queen; ten half-plies down it is tried only as a recapture on d5.
  const char* fen = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";
  struct Case {
    Depth depth;
    const char* lastMove;
    bool capturesQueen;
  };
  const Case cases[] = {{-8, "a2a6", true}, {-10, "a2a6", false}, {-10, "d8d5", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " after " + c.lastMove);
    state.resources().table().clear();
    stack[0].moveMade = word(c.lastMove);
    Position pos = at(fen);
    const Value standPat = staticEvalOf(pos);
    const Value v = quiescence<true>(*worker, pos, node(), -InfiniteValue, InfiniteValue, c.depth);
    if (c.capturesQueen) EXPECT_GT(v, standPat + RookValueMidgame);
    else EXPECT_EQ(v, standPat);
  }
}

TEST_F(SearchTest, StandPatStoresTheFreshEvaluationWithoutDepth) {
  Position pos = at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  Value margin = 0;
  const Value eval = evaluate(pos, margin, worker->evaluationCaches());
  const Value beta = eval - 10;
  EXPECT_EQ(quiescence<false>(*worker, pos, node(), beta - 1, beta, 0), eval);
  const TableEntry* entry = state.resources().table().probe(pos.positionKey());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bound(), LowerBound);
  EXPECT_EQ(entry->depth(), NoDepth);
  EXPECT_EQ(entry->move(), NoMove);
  EXPECT_EQ(entry->value(), eval);
  EXPECT_EQ(entry->staticEval(), eval);
  EXPECT_EQ(entry->staticMargin(), margin);
}

TEST_F(SearchTest, LopsidedEvaluationStaysOutOfTheMateRange) {
  // Eight queens against a bare king evaluate far beyond the mate bound for the lone king.
  Position pos = at("4k3/8/8/8/8/8/QQQQ4/QQQQK3 b - - 0 1");
  ASSERT_LT(staticEvalOf(pos), -MateValue);
  const Value v = quiescence<true>(*worker, pos, node(), -InfiniteValue, InfiniteValue, 0);
  EXPECT_EQ(v, -MaxStaticEval);
  const TableEntry* entry = state.resources().table().probe(pos.positionKey());
  ASSERT_NE(entry, nullptr);
  EXPECT_GE(entry->staticEval(), -MaxStaticEval);
}

TEST_F(SearchTest, EntryWithoutEvaluationIsEvaluatedAfresh) {
  // A torn entry: a bound and a value, but NoValue where the evaluation belongs.
  Position pos = at("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  const Value eval = staticEvalOf(pos);
  state.resources().table().store(pos.positionKey(), 0, UpperBound, -20, NoMove, NoValue, NoValue);
  const Value v = quiescence<true>(*worker, pos, node(), -InfiniteValue, InfiniteValue, 0);
  EXPECT_LT(v, MateInMaxPlyValue);
  EXPECT_GE(v, eval);  // stands pat on the fresh evaluation at least
}

TEST_F(SearchTest, StalemateBehindPruningIsADraw) {
  // Black, a queen and rook down, is stalemated; every move the selector offers is pruned
  // before its legality is tested. The node is a draw, not a fail low.
  Position pos = at("k7/2Q5/1K6/8/8/8/8/7R b - - 0 1");
  const Value beta = 200;
  EXPECT_EQ(search<NonPvNode>(*worker, pos, node(), beta - 1, beta, OnePly), DrawValue);
}

// ---- The node limit and stopping ------------------------------------------------------------

TEST_F(SearchTest, NodeLimitStopsTheSearch) {
  Position pos = at(StartFen);
  changeRequest(state, [&](SearchRequest& r) { r.limits.nodes = 1000; });
  const FixedDepthResult result = searchToDepth(*worker, pos, 30);
  EXPECT_TRUE(state.stop().stopped());
  EXPECT_GE(result.nodes, 1000u);
  // Only the quiescence searches already under way finish; nothing new starts.
  EXPECT_LT(result.nodes, 2000u);
  ASSERT_FALSE(result.line.empty());
}

TEST_F(SearchTest, AnIterationCutShortStoresNothingAtTheRoot) {
  // The same search is deterministic, so a node limit just past the end of iteration k stops
  // it early in iteration k + 1, inside its first root move. Nothing of that iteration may
  // remain: the root's entry and the root moves are exactly as iteration k left them.
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  const int completed = 6;
  Position reference = at(fen);
  const FixedDepthResult done = searchToDepth(*worker, reference, completed);
  const std::vector<RootMove> rootMovesDone = state.root().moves;
  const TableEntry* rootEntry = state.resources().table().probe(reference.positionKey());
  ASSERT_NE(rootEntry, nullptr);
  const TableEntry entryDone = *rootEntry;

  state.resources().table().clear();
  state.resources().history().clear();
  changeRequest(state, [&](SearchRequest& r) { r.limits.nodes = int(done.nodes) + 10; });
  Position cut = at(fen);
  searchToDepth(*worker, cut, completed + 5);
  ASSERT_TRUE(state.stop().stopped());

  ASSERT_EQ(state.root().moves.size(), rootMovesDone.size());
  for (size_t i = 0; i < state.root().moves.size(); ++i) {
    EXPECT_EQ(state.root().moves[i].line[0], rootMovesDone[i].line[0]) << i;
    EXPECT_EQ(state.root().moves[i].score, rootMovesDone[i].score) << i;
  }
  rootEntry = state.resources().table().probe(cut.positionKey());
  ASSERT_NE(rootEntry, nullptr);
  EXPECT_EQ(rootEntry->depth(), entryDone.depth());
  EXPECT_EQ(rootEntry->value(), entryDone.value());
  EXPECT_EQ(rootEntry->bound(), entryDone.bound());
  EXPECT_EQ(rootEntry->move(), entryDone.move());
}

TEST_F(SearchTest, StoppedRootKeepsItsRootMoves) {
  Position pos = at(StartFen);
  searchToDepth(*worker, pos, 4);  // fills the table, the root's entry among them
  // A later iteration's root: the first one is complete, so the node limit stops it.
  state.stop().start(false, false);
  state.stop().firstIterationComplete();
  for (RootMove& rootMove : state.root().moves) rootMove.score = 1234;
  std::vector<char> tableBefore(state.resources().table().sizeInBytes());
  std::memcpy(tableBefore.data(), state.resources().table().clusterOf(0), tableBefore.size());

  // The first child entered reaches the limit.
  changeRequest(state, [&](SearchRequest& r) { r.limits.nodes = 1; });
  Position fresh = at(StartFen);
  search<RootNode>(*worker, fresh, node(), -InfiniteValue, InfiniteValue, 8);
  EXPECT_TRUE(state.stop().stopped());
  for (const RootMove& rootMove : state.root().moves) EXPECT_EQ(rootMove.score, 1234);
  EXPECT_EQ(
      std::memcmp(tableBefore.data(), state.resources().table().clusterOf(0), tableBefore.size()),
      0);
}

// ---- Determinism ----------------------------------------------------------------------------

std::string fingerprint(const FixedDepthResult& r) {
  std::ostringstream text;
  text << r.nodes << ' ' << r.score;
  for (Move m : r.line) text << ' ' << uciMove(m, false);
  return text.str();
}

// Another process gives the same too: the benchmark test spawns the binary for that.
TEST_F(SearchTest, SameSearchSameResultTwiceInOneProcess) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10";
  const int depth = 7;
  Position first = at(fen);
  const std::string once = fingerprint(searchToDepth(*worker, first, depth));

  state.resources().table().clear();
  state.resources().history().clear();
  Position second = at(fen);
  EXPECT_EQ(fingerprint(searchToDepth(*worker, second, depth)), once);
}

// ---- Threat rules ---------------------------------------------------------------------------

struct ThreatCase {
  const char* what;
  const char* fen;  // the node after the null move failed low: we are to move
  const char* first;
  const char* second;
  bool expected;
};

TEST_F(SearchTest, ConnectedMovesRuleByRule) {
  const ThreatCase cases[] = {
      {"the piece that just moved moves again", "4k3/8/2n5/8/8/8/8/4K3 w - - 0 1", "b8c6",
       "c6d4", true},
      {"the threat goes where the last move came from", "4k1n1/8/8/4p3/8/8/8/4K3 w - - 0 1",
       "e7e5", "g8e7", true},
      {"unrelated knight move", "4k1n1/8/8/4p3/8/8/8/4K3 w - - 0 1", "e7e5", "g8f6", false},
      {"the last move opened the slider's line", "r3k3/8/8/2n5/8/8/8/4K3 w - - 0 1", "a4c5",
       "a8a1", true},
      {"the piece that just moved supports the threat", "3qk3/8/8/2b5/8/8/8/4K3 w - - 0 1",
       "f8c5", "d8d4", true},
      {"the threat uncovers a check", "4r1k1/8/8/8/4n3/8/8/4K3 w - - 0 1", "h8e8", "e4c3",
       true},
      {"no check behind a pawn", "4r1k1/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "h8e8", "e4c3",
       false},
  };
  for (const ThreatCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(connectedMoves(at(c.fen), word(c.first), word(c.second)), c.expected);
  }
}

TEST_F(SearchTest, RefutesThreatRuleByRule) {
  // Here `first` is our quiet move and `second` the threat.
  const ThreatCase cases[] = {
      {"the threatened piece steps away", "4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", "d4f3",
       "e5d4", true},
      {"the moving piece defends the victim", "r3k3/8/8/8/8/8/P7/2K5 w - - 0 1", "c1b1",
       "a8a2", true},
      {"a king move that does not defend", "r3k3/8/8/8/8/8/P7/2K5 w - - 0 1", "c1d1", "a8a2",
       false},
      {"the move opens a defending line", "r3k3/8/8/8/N7/8/B7/R3K3 w - - 0 1", "a2b1",
       "a8a4", true},
      {"a pawn taking a knight is not met by defending", "4k3/8/8/1p6/N7/8/B7/R3K3 w - - 0 1",
       "a2b1", "b5a4", false},
      {"a safe interposition", "4r1k1/8/8/8/8/2N5/4Q3/6K1 w - - 0 1", "c3e4", "e8e2", true},
      {"an interposition that loses the piece", "4r1k1/8/8/3p4/8/2N5/4Q3/6K1 w - - 0 1",
       "c3e4", "e8e2", false},
  };
  for (const ThreatCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refutesThreat(at(c.fen), word(c.first), word(c.second)), c.expected);
  }
}

TEST_F(SearchTest, CheckMayMatterRuleByRule) {
  const Value base = 100;
  struct Case {
    const char* what;
    const char* fen;
    const char* move;
    Value beta;
    bool expected;
  };
  const Case cases[] = {
      {"no flight square", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 10000, true},
      {"queen contact check", "8/8/8/3k4/8/8/8/4QK2 w - - 0 1", "e1e4", 10000, true},
      {"distant queen check", "8/8/8/3k4/8/8/8/4QK2 w - - 0 1", "e1a5", 10000, false},
      {"open king, nothing attacked", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "a1a5", 10000, false},
      {"fork reaching beta", "8/8/8/4k2n/8/8/8/R3K3 w - - 0 1", "a1a5",
       base + KnightValueEndgame, true},
      {"fork short of beta", "8/8/8/4k2n/8/8/8/R3K3 w - - 0 1", "a1a5",
       base + KnightValueEndgame + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(checkMayMatter(at(c.fen), word(c.move), base, c.beta), c.expected);
  }
}

}  // namespace
