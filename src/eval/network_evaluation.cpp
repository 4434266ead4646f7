/*
 * Turns the network's centipawns into the value the search uses, and prints that conversion as
 * text. The arithmetic runs from White's point of view, and the sign is flipped on the way in and
 * again on the way out for Black. The trace goes through the same evaluateWithNetwork path, so its
 * total follows the same endgame rules.
 */
#include "eval/network_evaluation.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "board/position.h"
#include "eval/evaluation_context.h"
#include "eval/network_features.h"
#include "eval/pawns.h"
#include "eval/weights.h"

Value networkValue(const Position& position, const MaterialRecord& material, int centipawns) {
  // 1. To engine units: a centipawn is a hundredth of the middle-game pawn.
  const Color us = position.sideToMove();
  // The product is taken in 64 bits and clamped before it narrows to Value, so an extreme network
  // output cannot overflow.
  const int64_t ours = int64_t(centipawns) * PawnValueMidgame / 100;
  const Value white = Value(std::clamp<int64_t>(us == White ? ours : -ours, -KnownWinValue,
                                                KnownWinValue));

  // 2. Drawish material scales the endgame share of the value, as in the classic blend.
  const ScaleFactor scale = scaleFactorFor(position, material, makeScore(0, white));
  const int phase = material.phase;
  // With phase at half of GamePhaseMax and scale at half of ScaleNormal, 200 becomes 150; at full
  // phase the scale has no effect.
  const Value blended =
      (white * phase + white * scale / ScaleNormal * (GamePhaseMax - phase)) / GamePhaseMax;

  // 3. The grain, halves up, and short of a known win either way.
  constexpr Value Limit = KnownWinValue - ValueGrain;
  // The mask needs ValueGrain to be a power of two. With a grain of 8, 20 would become 24 and -20
  // would become -16, so ties go White's way whoever is to move.
  const Value value = std::clamp((blended + ValueGrain / 2) & ~(ValueGrain - 1), -Limit, Limit);
  return us == White ? value : -value;
}

std::string traceNetworkEvaluation(const Position& position, const Network& network) {
  MaterialTable material;
  PawnTable pawns;
  const EvaluationCaches caches{material, pawns, builtInWeights(), position.sideToMove()};
  // Computed before the evaluation, so there is an output to print even when an endgame evaluator
  // decides and the lambda is never called.
  const int centipawns = evaluateFromScratch(network, position);
  Value margin;
  const Value value = evaluateWithNetwork(position, margin, caches, [&] { return centipawns; });
  const MaterialRecord* record = material.probe(position);
  const bool white = position.sideToMove() == White;
  auto inPawns = [](double pawnsForWhite) {
    std::ostringstream text;
    text << std::showpos << std::fixed << std::setprecision(2) << pawnsForWhite;
    return text.str();
  };

  std::ostringstream out;
  out << "Network output: " << inPawns((white ? centipawns : -centipawns) / 100.0)
      << " (centipawns for the side to move: " << centipawns << ")\n";
  if (record->hasValueEndgame())
    out << "Endgame: decided by the endgame registry; the network is not asked\n";
  else
    out << "Endgame scaling: "
        << scaleFactorFor(position, *record, makeScore(0, white ? centipawns : -centipawns)) *
               100 / ScaleNormal
        << "% of the endgame share, at " << record->phase * 100 / GamePhaseMax
        << "% middle game\n";
  // This value is in engine units, so a pawn is PawnValueMidgame here, not the 100 used for the
  // network's output.
  out << "Total evaluation: " << inPawns(double(white ? value : -value) / PawnValueMidgame);
  return out.str();
}
