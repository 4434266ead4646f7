// The network's first layer along one line of play: an accumulator for every ply of a search
// from an anchor position, kept beside the search stack by the search's make wrappers. Making
// a move only notes what it changes; the child's accumulator is computed from the nearest
// computed one above it the first time the child is evaluated, so that positions cut off
// before their evaluation cost nothing and unmaking costs nothing at all.
#pragma once

#include <memory>
#include <vector>

#include "board/types.h"
#include "eval/network_features.h"

struct Network;
class Position;

class AccumulatorStack {
 public:
  // Plies 0 to MaxPly + 3, which covers the search stack's entries.
  static constexpr int Capacity = MaxPly + 4;

  // Anchors the stack at `ply` on `position`, computed from scratch with `network`, which must
  // outlive the stack's use; what lay below the anchor is forgotten.
  void anchor(const Network& network, const Position& position, int ply);
  // Before `move` is made in `position` at `ply`: the position at ply + 1 is this one changed
  // by the move. A null move changes no piece.
  void prepareChild(const Position& position, Move move, int ply);
  void prepareNullChild(int ply);
  // The network's value, in centipawns for the side to move, of `position`, the position at
  // `ply` on the line from the anchor.
  int centipawns(const Position& position, int ply);

 private:
  struct Entry {
    Accumulator accumulator;
    FeatureChanges changes;  // from the entry above
    bool computed;
  };
  // Made on the first anchor, so that a search with the other evaluation never pays for it.
  std::unique_ptr<Entry[]> entries;
  const Network* network = nullptr;
  int anchorPly = 0;
};

// One worker's stacks: the one its own search works on, and one more for each split point it
// works at from inside another line, as deep as they nest. A stack is made when first needed
// and kept.
class AccumulatorStacks {
 public:
  AccumulatorStack& current() { return *levels[level]; }

  // The stack of a split point's share for as long as it lives; the one below comes back
  // untouched.
  class Nested {
   public:
    explicit Nested(AccumulatorStacks& owner) : stacks(owner) { ++stacks.level; stacks.ensure(); }
    ~Nested() { --stacks.level; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    AccumulatorStack& stack() const { return stacks.current(); }

   private:
    AccumulatorStacks& stacks;
  };

  AccumulatorStacks() { ensure(); }

 private:
  void ensure() {
    while (int(levels.size()) <= level) levels.push_back(std::make_unique<AccumulatorStack>());
  }
  std::vector<std::unique_ptr<AccumulatorStack>> levels;
  int level = 0;
};
