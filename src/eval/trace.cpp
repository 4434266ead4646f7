// The "eval" console command: the evaluation's terms laid out per colour and phase, in pawns.
#include <iomanip>
#include <sstream>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/evaluation_context.h"
#include "eval/material.h"
#include "eval/pawns.h"

namespace {

// Values are shown in pawns of the middle-game pawn value.
double inPawns(Value v) { return double(v) / PawnValueMidgame; }

struct Row {
  const char* label;
  EvaluationTerm term;
};

// The order of the table.
constexpr Row Rows[] = {
    {"Material, PST, Tempo", PlacementTerm}, {"Material imbalance", ImbalanceTerm},
    {"Pawns", PawnStructureTerm},            {"Knights", KnightTerm},
    {"Bishops", BishopTerm},                 {"Rooks", RookTerm},
    {"Queens", QueenTerm},                   {"Mobility", MobilityTerm},
    {"King safety", KingSafetyTerm},         {"Threats", ThreatTerm},
    {"Passed pawns", PassedPawnTerm},        {"Unstoppable pawns", UnstoppablePawnTerm},
    {"Space", SpaceTerm}};

constexpr const char* Separator = "---------------------+-------------+-------------+---------------\n";

// Terms kept as one White-minus-Black score have no per-colour columns.
bool isUnsplit(EvaluationTerm term) {
  return term == PawnStructureTerm || term == PlacementTerm || term == ImbalanceTerm
      || term == UnstoppablePawnTerm || term == TotalTerm;
}

void writeRow(std::ostream& out, const char* label, EvaluationTerm term,
              const EvaluationBreakdown& breakdown) {
  const Score w = breakdown.terms[White][term];
  const Score b = breakdown.terms[Black][term];
  out << std::setw(20) << label;
  if (isUnsplit(term)) {
    out << " |   ---   --- |   ---   --- | " << std::showpos << std::setw(6)
        << inPawns(midgameValue(w)) << " " << std::setw(6) << inPawns(endgameValue(w)) << " \n";
    return;
  }
  out << std::noshowpos << " | " << std::setw(5) << inPawns(midgameValue(w)) << " "
      << std::setw(5) << inPawns(endgameValue(w)) << " | " << std::setw(5)
      << inPawns(midgameValue(b)) << " " << std::setw(5) << inPawns(endgameValue(b)) << " | "
      << std::showpos << std::setw(6) << inPawns(midgameValue(w) - midgameValue(b)) << " "
      << std::setw(6) << inPawns(endgameValue(w) - endgameValue(b)) << " \n";
}

}  // namespace

std::string traceEvaluation(const Position& pos, const EvaluationWeights& weights) {
  // The side to move's own king is weighed as the root side's, whatever a running search
  // uses. Fresh caches give the same records as warm ones.
  MaterialTable material;
  PawnTable pawns;
  const EvaluationBreakdown breakdown =
      evaluateWithBreakdown(pos, {material, pawns, weights, pos.sideToMove()});

  std::ostringstream out;
  out << std::fixed << std::setprecision(2);

  out << std::setw(21) << "Eval term " << "|    White    |    Black    |     Total     \n"
      << "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
      << Separator;
  for (const Row& row : Rows) writeRow(out, row.label, row.term, breakdown);
  out << Separator;
  writeRow(out, "Total", TotalTerm, breakdown);

  // A value endgame replaces the evaluation: there is no blend to report.
  if (breakdown.decidedByEndgame) return out.str();

  const int phase = breakdown.phase;
  out << std::showpos << "\nUncertainty margin: White: " << inPawns(breakdown.margin[White])
      << ", Black: " << inPawns(breakdown.margin[Black]) << std::noshowpos << "\nScaling: "
      << std::setw(6) << phase * 100.0 / GamePhaseMax << "% MG, " << std::setw(6)
      << (1.0 - double(phase) / GamePhaseMax) * 100.0 << "% * " << std::setw(6)
      << breakdown.scaleFactor * 100.0 / ScaleNormal << "% EG.\n"
      << "Total evaluation: " << inPawns(breakdown.whiteValue);
  return out.str();
}
