// What the search's two compiled forms do differently: how a node is evaluated, and what the
// evaluation must hear of each move before it is made. Under the classic evaluation the moves
// tell it nothing; under the network each move notes its changes on the worker's accumulator
// stack, beside the search stack, and an evaluation brings the accumulators up to date.
#pragma once

#include "board/position.h"
#include "eval/accumulator_stack.h"
#include "eval/evaluate.h"
#include "eval/network_evaluation.h"
#include "eval/network_features.h"
#include "search/search_context.h"
#include "search/search_worker.h"

// The static value of `position`, the node at `ply` of the worker's current line.
template <EvaluationKind Eval>
Value staticEvaluation(SearchWorker& worker, const Position& position, int ply, Value& margin) {
  if constexpr (Eval == EvaluationKind::Classic) {
    return evaluate(position, margin, worker.evaluationCaches());
  } else {
    return evaluateWithNetwork(position, margin, worker.evaluationCaches(), [&] {
      return worker.accumulators().current().centipawns(position, ply);
    });
  }
}

// Before `move` is made from the node at `ply`, or the null move.
template <EvaluationKind Eval>
void prepareChild(SearchWorker& worker, const Position& position, Move move, int ply) {
  if constexpr (Eval == EvaluationKind::Network)
    worker.accumulators().current().prepareChild(position, move, ply);
}
template <EvaluationKind Eval>
void prepareNullChild(SearchWorker& worker, int ply) {
  if constexpr (Eval == EvaluationKind::Network)
    worker.accumulators().current().prepareNullChild(ply);
}

// The static value of a position off the search's lines, for instance on a line written back to
// the table, under the running search's evaluation; the network's from scratch.
inline Value staticEvaluationOffLine(SearchWorker& worker, const Position& position,
                                     Value& margin) {
  if (worker.engine().request().settings.evaluation == EvaluationKind::Classic)
    return evaluate(position, margin, worker.evaluationCaches());
  const Network& network = worker.engine().resources().network();
  return evaluateWithNetwork(position, margin, worker.evaluationCaches(),
                             [&] { return evaluateFromScratch(network, position); });
}
