// What the evaluation terms share within one call of the evaluation, and the per-term
// breakdown that the "eval" command prints. Internal to the evaluation.
#pragma once

#include "board/types.h"
#include "eval/evaluate.h"

class Position;
struct MaterialRecord;
struct PawnRecord;

// Built on the stack for every evaluation; nothing survives the call.
struct EvalContext {
  const EvaluationWeights* weights;
  const MaterialRecord* material;
  // Not const: the king shelter is cached in the record on first use.
  PawnRecord* pawns;

  // attacks[c][0]: every square colour c attacks; attacks[c][type]: squares attacked by its
  // pieces of that type. The king and pawn sets are filled before the piece terms, the others
  // by the piece terms, and the union last.
  Bitboard attacks[2][8];

  // kingZone[c]: the squares around c's king where enemy attacks count; empty when the enemy
  // is too weak to mount an attack.
  Bitboard kingZone[2];
  // Per attacking colour c: how many of c's pieces reach the enemy zone, their summed attack
  // weights, and their attacks on squares next to the enemy king.
  int kingAttackers[2];
  int kingAttackWeight[2];
  int kingAdjacentHits[2];

  // Middle-game king danger of each colour's own king.
  Value margin[2];

  // The side whose own king is weighed by the "Cowardice" row, the other by "Aggressiveness".
  Color rootSide;
};

// King safety: the zone around `Us`'s enemy king and the attack counters of `Us`, set before
// any piece term runs.
template <Color Us> void setupKingZone(const Position& pos, EvalContext& context);
// Us's king shelter minus the danger to Us's king; adds that danger to Us's margin. Needs the
// attack sets of both colours complete.
template <Color Us> Score kingTerm(const Position& pos, EvalContext& context);

// Us's passed pawns, weighted by the passed-pawn weight; needs the attack sets complete.
template <Color Us> Score passedTerm(const Position& pos, const EvalContext& context);
// The race of unstoppable passers when a side has no pieces left: an end-game bonus for the
// side that queens clearly first, from White's point of view. Zero when both sides have pieces.
Score unstoppableTerm(const Position& pos, const EvalContext& context);

// The end-game scale of the side that is ahead in the end game by `score`: its scaling
// evaluator or material factor, or the factor of bishops of opposite colours.
ScaleFactor scaleFactorFor(const Position& pos, const MaterialRecord& material, Score score);

// Rows of the breakdown; the numbers are the row indexes of the printed table.
enum EvaluationTerm : int {
  PawnStructureTerm = 1,
  KnightTerm = 2,
  BishopTerm = 3,
  RookTerm = 4,
  QueenTerm = 5,
  KingSafetyTerm = 6,
  PlacementTerm = 8,  // material, piece-square bonuses and the tempo
  ImbalanceTerm = 9,
  MobilityTerm = 10,
  ThreatTerm = 11,
  PassedPawnTerm = 12,
  UnstoppablePawnTerm = 13,
  SpaceTerm = 14,
  TotalTerm = 15,
  EvaluationTermCount = 16
};

// Every term of one evaluation, per colour. Terms without a per-colour split (pawn structure,
// placement, imbalance, unstoppable pawns, total) are White minus Black in the White slot.
struct EvaluationBreakdown {
  Score terms[2][EvaluationTermCount];
  Value margin[2];
  int phase;
  ScaleFactor scaleFactor;
  // The blend before and after rounding to the value grain, from White's point of view.
  Value unroundedValue;
  Value whiteValue;
  // The value and margin evaluate() returns, from the side to move's point of view.
  Value value;
  Value sideToMoveMargin;
  // A value endgame decided: no term was computed.
  bool decidedByEndgame;
};

// The evaluation with every term recorded, `rootSide`'s own king weighed as the root side's.
// Returns what evaluate() would with the same caches and root side.
EvaluationBreakdown evaluateWithBreakdown(const Position& pos, EvaluationCaches caches);
