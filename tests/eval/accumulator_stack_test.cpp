// The network's accumulator stack along search-like walks: moves made and taken back, null
// moves, plies never evaluated, and nested stacks, each value held against the same position
// evaluated from scratch.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/accumulator_stack.h"
#include "eval/network.h"
#include "eval/network_features.h"
#include "movegen/movegen.h"
#include "support/engine_tables.h"
#include "support/positions.h"

namespace {

class AccumulatorStackTest : public quenmoor_test::EngineTablesTest {};

struct Start {
  const char* fen;
  bool chess960;
};

// Castling both ways in both notations, en passant, promotions with and without capture.
constexpr Start Starts[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", true},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - c6 0 1", false},
};

// A walk down and up the tree as a search makes it: from each node a few children, each
// searched to a random depth, some evaluated and some not, with a null move now and then.
class Walk {
 public:
  Walk(const Network& network, Position& root, std::mt19937& random)
      : network(network), position(root), random(random) {}

  void search(AccumulatorStack& stack, int ply, int depth) {
    if (random() % 3 != 0) {
      ASSERT_EQ(stack.centipawns(position, ply), evaluateFromScratch(network, position))
          << position.toFen();
      ++checked;
    }
    if (depth == 0) return;
    if (!position.inCheck() && random() % 8 == 0) {
      NullMoveBackup backup;
      stack.prepareNullChild(ply);
      position.makeNullMove(backup);
      search(stack, ply + 1, depth - 1);
      position.unmakeNullMove(backup);
    }
    const MoveList moves(position);
    const int children = std::min(moves.size(), 1 + int(random() % 3));
    for (int i = 0; i < children; ++i) {
      const Move move = moves.begin()[random() % moves.size()].move;
      UndoInfo record;
      stack.prepareChild(position, move, ply);
      position.makeMove(move, record);
      search(stack, ply + 1, depth - 1);
      position.unmakeMove(move);
    }
  }

  int checked = 0;

 private:
  const Network& network;
  Position& position;
  std::mt19937& random;
};

TEST_F(AccumulatorStackTest, IncrementalValuesEqualFromScratchAlongSearchWalks) {
  const Network& network = *builtInNetwork().network;
  std::mt19937 random(2027);
  AccumulatorStack stack;
  int checked = 0;
  for (const Start& start : Starts) {
    for (int game = 0; game < 12; ++game) {
      // A random game from the start; a walk from every few of its positions.
      Position position = quenmoor_test::positionFromFen(start.fen, start.chess960);
      std::deque<UndoInfo> records;
      for (int ply = 0; ply < 40; ++ply) {
        const MoveList moves(position);
        if (moves.empty()) break;
        if (ply % 5 == 0) {
          const int rootPly = 1 + int(random() % 3);
          stack.anchor(network, position, rootPly);
          Walk walk(network, position, random);
          walk.search(stack, rootPly, 4);
          checked += walk.checked;
        }
        records.emplace_back();
        position.makeMove(moves.begin()[random() % moves.size()].move, records.back());
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

// A split point's share works on a stack of its own; the line below it is left as it was.
TEST_F(AccumulatorStackTest, NestedStacksLeaveTheLineBelowThemAlone) {
  const Network& network = *builtInNetwork().network;
  Position position = quenmoor_test::positionFromFen(Starts[1].fen);
  AccumulatorStacks stacks;
  stacks.current().anchor(network, position, 1);

  const Move move = MoveList(position).begin()->move;
  UndoInfo record;
  stacks.current().prepareChild(position, move, 1);
  position.makeMove(move, record);
  const int below = stacks.current().centipawns(position, 2);
  {
    AccumulatorStacks::Nested nested(stacks);
    Position copy = position;
    nested.stack().anchor(network, copy, 2);
    std::mt19937 random(7);
    Walk walk(network, copy, random);
    walk.search(nested.stack(), 2, 3);
  }
  // The line below: its child at ply 3 is computed from ply 2, which must be untouched.
  const Move reply = MoveList(position).begin()->move;
  UndoInfo replyRecord;
  stacks.current().prepareChild(position, reply, 2);
  position.makeMove(reply, replyRecord);
  EXPECT_EQ(stacks.current().centipawns(position, 3), evaluateFromScratch(network, position));
  position.unmakeMove(reply);
  EXPECT_EQ(stacks.current().centipawns(position, 2), below);
}

}  // namespace
