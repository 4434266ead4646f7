#include "eval/material.h"

#include <algorithm>

#include "eval/endgame.h"

namespace {

// The space term only matters with most pieces on the board: more than two queens, four rooks
// and two knights together.
constexpr Value SpaceMaterialMin = 11755;

// Rooks and queens do similar work: a second rook, or a queen beside rooks, is worth less.
constexpr int RookRedundancy = 554;
constexpr int QueenRookRedundancy = 320;

// A side without pawns needs a lot more material to win; its bishops help it most.
constexpr ScaleFactor NoPawnsScale[3] = {6, 12, 32};

// The imbalance counts six kinds of material per side, in this order.
enum ImbalanceKind { BishopPairKind, PawnKind, KnightKind, BishopKind, RookKind, QueenKind,
                     ImbalanceKindCount };

constexpr int ImbalanceLinear[ImbalanceKindCount] = {1617, -162, -1172, -190, 105, 26};

// [kind scored][own kind counted]: how a piece's worth changes with the side's other material.
// Only the columns up to the row are used.
constexpr int ImbalanceOwn[ImbalanceKindCount][ImbalanceKindCount] = {
    {7},
    {39, 2},
    {35, 271, -4},
    {7, 25, 4, 7},
    {-27, -2, 46, 100, 56},
    {58, 29, 83, 148, -3, -25}};

// [kind scored][opponent's kind counted].
constexpr int ImbalanceTheirs[ImbalanceKindCount][ImbalanceKindCount] = {
    {41},
    {37, 41},
    {10, 62, 41},
    {57, 64, 39, 41},
    {50, 40, 23, -22, 41},
    {106, 101, 3, 151, 171, 41}};

using MaterialCounts = int[ImbalanceKindCount];

void countMaterial(const Position& pos, Color c, MaterialCounts& counts) {
  counts[BishopPairKind] = pos.pieceCount(c, Bishop) > 1;
  counts[PawnKind] = pos.pieceCount(c, Pawn);
  counts[KnightKind] = pos.pieceCount(c, Knight);
  counts[BishopKind] = pos.pieceCount(c, Bishop);
  counts[RookKind] = pos.pieceCount(c, Rook);
  counts[QueenKind] = pos.pieceCount(c, Queen);
}

// One side's share of the imbalance, in sixteenths of a Value unit.
int imbalanceOfSide(const MaterialCounts& own, const MaterialCounts& theirs) {
  int value = 0;
  if (own[RookKind] > 0)
    value = -(RookRedundancy * (own[RookKind] - 1) + QueenRookRedundancy * own[QueenKind]);

  for (int kind = 0; kind < ImbalanceKindCount; ++kind) {
    if (!own[kind]) continue;
    int worth = ImbalanceLinear[kind];
    for (int other = 0; other <= kind; ++other)
      worth += ImbalanceOwn[kind][other] * own[other]
             + ImbalanceTheirs[kind][other] * theirs[other];
    value += own[kind] * worth;
  }
  return value;
}

// Default scale of colour c when it has no pawns and is not far ahead: it cannot win with an
// equal or merely minor-piece advantage, and needs bishops to have real chances otherwise.
void scalePawnlessSide(const Position& pos, Color c, MaterialRecord& record) {
  const Value own = pos.nonPawnMaterial(c);
  const Value theirs = pos.nonPawnMaterial(~c);
  if (pos.pieceCount(c, Pawn) || own - theirs > BishopValueMidgame) return;
  record.scaleFactor[c] = uint8_t(own == theirs || own < RookValueMidgame
                                      ? ScaleDraw
                                      : NoPawnsScale[std::min(pos.pieceCount(c, Bishop), 2)]);
}

}  // namespace

MaterialTable::MaterialTable()
    : records(allocateCacheRecords<MaterialRecord>(Size)),
      registry(std::make_unique<EndgameRegistry>()) {
  // A zeroed slot would answer as if it held the record of material key 0, the key of kings
  // alone, with both scale factors 0 and no endgame attached; the allocation keeps key 0 out
  // of the one slot it lands in, so the first probe of every slot computes.
}

MaterialTable::~MaterialTable() = default;

void MaterialTable::computeRecord(const Position& pos, Key key, MaterialRecord& record) const {
  const Value whiteMaterial = pos.nonPawnMaterial(White);
  const Value blackMaterial = pos.nonPawnMaterial(Black);
  const Value totalMaterial = whiteMaterial + blackMaterial;
  const int whitePawns = pos.pieceCount(White, Pawn);
  const int blackPawns = pos.pieceCount(Black, Pawn);

  // 1. A fresh record: no imbalance, no endgames, both sides at normal scale.
  record = MaterialRecord{};
  record.key = key;
  record.scaleFactor[White] = record.scaleFactor[Black] = uint8_t(ScaleNormal);

  // 2. The phase, from the pieces left.
  record.phase = gamePhase(totalMaterial);

  // 3. A named balance with its own evaluator decides everything.
  if (EndgameBase<Value>* endgame = registry->valueEndgameFor(key)) {
    record.valueEndgame = endgame;
    return;
  }

  // 4. A bare king against at least a rook's worth: drive it to the edge and mate.
  if (!blackMaterial && !blackPawns && whiteMaterial >= RookValueMidgame) {
    record.valueEndgame = loneKingEndgame(White);
    return;
  }
  if (!whiteMaterial && !whitePawns && blackMaterial >= RookValueMidgame) {
    record.valueEndgame = loneKingEndgame(Black);
    return;
  }

  // 5. At most two minor pieces each and nothing else: no side can force mate.
  if (!pos.pieces(Pawn) && !pos.pieces(Rook) && !pos.pieces(Queen)
      && pos.pieceCount(White, Knight) + pos.pieceCount(White, Bishop) <= 2
      && pos.pieceCount(Black, Knight) + pos.pieceCount(Black, Bishop) <= 2) {
    record.valueEndgame = minorsOnlyEndgame(pos.sideToMove());
    return;
  }

  // 6. A named balance that only scales: its evaluator stands in for all the generic rules.
  if (EndgameBase<ScaleFactor>* endgame = registry->scalingEndgameFor(key)) {
    record.scalingEndgame[endgame->strongSide()] = endgame;
    return;
  }

  // 7. Generic drawish patterns follow, each watched for the side that would be scaled down.
  //    A lone bishop with pawns may have only rook pawns and the wrong bishop.
  if (whiteMaterial == BishopValueMidgame && pos.pieceCount(White, Bishop) == 1 && whitePawns)
    record.scalingEndgame[White] = bishopRookPawnsEndgame(White);
  if (blackMaterial == BishopValueMidgame && pos.pieceCount(Black, Bishop) == 1 && blackPawns)
    record.scalingEndgame[Black] = bishopRookPawnsEndgame(Black);

  // 8. A lone queen against a rook and pawns may meet a fortress.
  if (!whitePawns && whiteMaterial == QueenValueMidgame && pos.pieceCount(White, Queen) == 1
      && pos.pieceCount(Black, Rook) == 1 && blackPawns)
    record.scalingEndgame[White] = queenVsRookPawnsEndgame(White);
  else if (!blackPawns && blackMaterial == QueenValueMidgame
           && pos.pieceCount(Black, Queen) == 1 && pos.pieceCount(White, Rook) == 1 && whitePawns)
    record.scalingEndgame[Black] = queenVsRookPawnsEndgame(Black);

  // 9. Kings and pawns only.
  if (!totalMaterial) {
    if (!whitePawns)
      record.scalingEndgame[Black] = rookPawnsVsKingEndgame(Black);
    else if (!blackPawns)
      record.scalingEndgame[White] = rookPawnsVsKingEndgame(White);
    else if (whitePawns == 1 && blackPawns == 1) {
      record.scalingEndgame[White] = pawnVsPawnEndgame(White);
      record.scalingEndgame[Black] = pawnVsPawnEndgame(Black);
    }
  }

  // 10. Sides without pawns.
  scalePawnlessSide(pos, White, record);
  scalePawnlessSide(pos, Black, record);

  // 11. Space counts for more the more minor pieces there are to use it.
  if (totalMaterial > SpaceMaterialMin) {
    const int minors = pos.pieceCount(White, Knight) + pos.pieceCount(White, Bishop)
                     + pos.pieceCount(Black, Knight) + pos.pieceCount(Black, Bishop);
    record.spaceMultiplier = minors * minors;
  }

  // 12. The imbalance, truncated toward zero.
  MaterialCounts white, black;
  countMaterial(pos, White, white);
  countMaterial(pos, Black, black);
  record.imbalance = int16_t((imbalanceOfSide(white, black) - imbalanceOfSide(black, white)) / 16);
}

Value MaterialRecord::evaluateValueEndgame(const Position& pos) const {
  return (*valueEndgame)(pos);
}

ScaleFactor MaterialRecord::scaleFactorFor(const Position& pos, Color c) const {
  if (scalingEndgame[c]) {
    const ScaleFactor scale = (*scalingEndgame[c])(pos);
    if (scale != ScaleNone) return scale;
  }
  return scaleFactor[c];
}
