// Static evaluation: the value of a position for the side to move, built as middle-game and
// end-game Scores from White's point of view, blended by the game phase and scaled by the
// endgame scale factor. Also the "eval" breakdown, which runs the same computation and records
// every term.
#pragma once

#include <string>

#include "board/types.h"

// What an evaluation is computed by: the hand-written terms, or the learned network. A search
// is compiled once for each, so the choice costs nothing at its nodes.
enum class EvaluationKind { Classic, Network };

// Evaluations are rounded to this grain: small differences are noise to the search.
inline constexpr int ValueGrain = 8;

class MaterialTable;
class PawnTable;
class Position;
struct EvaluationWeights;

// What an evaluation goes through besides the position: a material table (with its endgame
// registry) and a pawn table, the weights of the engine it serves, and the side to move at the
// root of that engine's search, whose own king is weighed by the "Cowardice" danger row, the
// other king by the "Aggressiveness" row. Probing writes the caches' records, so a pair serves
// one thread at a time; each search thread evaluates through its own.
struct EvaluationCaches {
  MaterialTable& material;
  PawnTable& pawns;
  const EvaluationWeights& weights;
  Color rootSide = White;
};

// The value of the position from the side to move's point of view, a multiple of 8. `margin`
// receives the middle-game king danger of the side to move (0 when a value endgame decides):
// the more danger, the less the static value can be trusted. The position is not changed.
Value evaluate(const Position& pos, Value& margin, EvaluationCaches caches);

// The text of the "eval" console command: a table of every evaluation term per colour and
// phase, the king-danger margins, the blend and the final value, with the side to move's own
// king weighed as the root side's: the final value printed equals evaluate() of the position
// with the side to move as the root side. Works on caches of its own,
// so it leaves every search thread's alone.
std::string traceEvaluation(const Position& pos, const EvaluationWeights& weights);
