// The evaluation under the network: its value, brought to the engine's units and grain, with
// the endgame knowledge that a small network cannot learn from a few million positions kept on
// top of it:
// - a balance the endgame registry knows exactly (the bitbase, the mating patterns) takes its
//   evaluator's value, as under the classic evaluation;
// - a drawish ending (a scaling evaluator, the material's own factor, bishops of opposite
//   colours) scales the value down by the factor the classic evaluation gives its endgame
//   half, weighted by the same game phase.
// The king-danger margin is 0: the network has no separate term to distrust its value by.
#pragma once

#include <string>

#include "board/types.h"
#include "eval/evaluate.h"
#include "eval/material.h"

struct Network;
class Position;

// The network's `centipawns` (a pawn is 100) for the side to move of `position`, as an engine
// value: scaled for drawish material, a multiple of the grain, and always short of a known
// win, so that the search never takes a guess for a proven result.
Value networkValue(const Position& position, const MaterialRecord& material, int centipawns);

// The text of the "eval" command under the network: the network's own output, what the endgame
// knowledge made of it, and the value the search sees, from White's point of view. Works on
// caches of its own.
std::string traceNetworkEvaluation(const Position& position, const Network& network);

// The value of `position` for the side to move, with the network's `centipawns()` asked for
// only when no endgame evaluator decides.
template <class NetworkCentipawns>
Value evaluateWithNetwork(const Position& position, Value& margin, EvaluationCaches caches,
                          NetworkCentipawns&& centipawns) {
  margin = 0;
  const MaterialRecord* material = caches.material.probe(position);
  if (material->hasValueEndgame()) return material->evaluateValueEndgame(position);
  return networkValue(position, *material, centipawns());
}
