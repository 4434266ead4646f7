#include "eval/accumulator_stack.h"

#include <cassert>

#include "board/position.h"

void AccumulatorStack::anchor(const Network& anchorNetwork, const Position& position, int ply) {
  if (!entries) entries = std::make_unique<Entry[]>(Capacity);
  network = &anchorNetwork;
  anchorPly = ply;
  refreshAccumulator(*network, position, entries[ply].accumulator);
  entries[ply].computed = true;
}

void AccumulatorStack::prepareChild(const Position& position, Move move, int ply) {
  Entry& child = entries[ply + 1];
  child.changes = changesOfMove(position, move);
  child.computed = false;
}

void AccumulatorStack::prepareNullChild(int ply) {
  Entry& child = entries[ply + 1];
  child.changes = FeatureChanges{};
  child.computed = false;
}

int AccumulatorStack::centipawns(const Position& position, int ply) {
  // 1. The nearest computed accumulator on the way up to the anchor, which always is one.
  int computed = ply;
  while (computed > anchorPly && !entries[computed].computed) --computed;

  // 2. Down again, each child its parent changed by the move between them.
  for (int child = computed + 1; child <= ply; ++child) {
    applyChanges(*network, entries[child - 1].accumulator, entries[child].changes,
                 entries[child].accumulator);
    entries[child].computed = true;
  }
  const int value = networkOutput(*network, entries[ply].accumulator, position.sideToMove());
  // With the asserts on (the sanitizer builds), every incremental value is checked against
  // the position computed from scratch: a move whose changes were not noted, a line that
  // left its anchor or a split point that reused another line's accumulators shows at once.
  assert(value == evaluateFromScratch(*network, position));
  return value;
}
