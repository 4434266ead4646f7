// Temporary bodies so the tree links while the evaluators are being written.
#include "eval/endgame.h"

namespace {
constexpr ScaleFactor NotApplicable = 255;
}

#define QUENMOOR_VALUE_STUB(E) \
  template <> Value Endgame<E, Value>::operator()(const Position&) const { return DrawValue; }
#define QUENMOOR_SCALE_STUB(E)                                                          \
  template <> ScaleFactor Endgame<E, ScaleFactor>::operator()(const Position&) const { \
    return NotApplicable;                                                               \
  }
QUENMOOR_VALUE_STUB(LoneKing)
QUENMOOR_VALUE_STUB(KBNK)
QUENMOOR_VALUE_STUB(KPK)
QUENMOOR_VALUE_STUB(KRKP)
QUENMOOR_VALUE_STUB(KRKB)
QUENMOOR_VALUE_STUB(KRKN)
QUENMOOR_VALUE_STUB(KQKR)
QUENMOOR_VALUE_STUB(KBBKN)
QUENMOOR_VALUE_STUB(KNNK)
QUENMOOR_VALUE_STUB(MinorsOnly)
QUENMOOR_SCALE_STUB(BishopRookPawns)
QUENMOOR_SCALE_STUB(QueenVsRookPawns)
QUENMOOR_SCALE_STUB(KRPKR)
QUENMOOR_SCALE_STUB(KRPPKRP)
QUENMOOR_SCALE_STUB(RookPawnsVsKing)
QUENMOOR_SCALE_STUB(KBPKB)
QUENMOOR_SCALE_STUB(KBPPKB)
QUENMOOR_SCALE_STUB(KBPKN)
QUENMOOR_SCALE_STUB(KNPK)
QUENMOOR_SCALE_STUB(PawnVsPawn)
#undef QUENMOOR_VALUE_STUB
#undef QUENMOOR_SCALE_STUB

Key materialKeyOf(std::string_view, Color) { return 0; }

EndgameRegistry::EndgameRegistry() {}

EndgameBase<Value>* EndgameRegistry::valueEndgameFor(Key materialKey) const {
  auto it = valueEndgames.find(materialKey);
  return it == valueEndgames.end() ? nullptr : it->second.get();
}

EndgameBase<ScaleFactor>* EndgameRegistry::scalingEndgameFor(Key materialKey) const {
  auto it = scalingEndgames.find(materialKey);
  return it == scalingEndgames.end() ? nullptr : it->second.get();
}

namespace {
Endgame<LoneKing> LoneKingEndgames[2] = {Endgame<LoneKing>(White), Endgame<LoneKing>(Black)};
Endgame<MinorsOnly> MinorsOnlyEndgames[2] = {Endgame<MinorsOnly>(White),
                                                   Endgame<MinorsOnly>(Black)};
Endgame<BishopRookPawns, ScaleFactor> BishopRookPawnsEndgames[2] = {
    Endgame<BishopRookPawns, ScaleFactor>(White), Endgame<BishopRookPawns, ScaleFactor>(Black)};
Endgame<QueenVsRookPawns, ScaleFactor> QueenVsRookPawnsEndgames[2] = {
    Endgame<QueenVsRookPawns, ScaleFactor>(White), Endgame<QueenVsRookPawns, ScaleFactor>(Black)};
Endgame<RookPawnsVsKing, ScaleFactor> RookPawnsVsKingEndgames[2] = {
    Endgame<RookPawnsVsKing, ScaleFactor>(White), Endgame<RookPawnsVsKing, ScaleFactor>(Black)};
Endgame<PawnVsPawn, ScaleFactor> PawnVsPawnEndgames[2] = {
    Endgame<PawnVsPawn, ScaleFactor>(White), Endgame<PawnVsPawn, ScaleFactor>(Black)};
}  // namespace

EndgameBase<Value>* loneKingEndgame(Color c) { return &LoneKingEndgames[c]; }
EndgameBase<Value>* minorsOnlyEndgame(Color c) { return &MinorsOnlyEndgames[c]; }
EndgameBase<ScaleFactor>* bishopRookPawnsEndgame(Color c) { return &BishopRookPawnsEndgames[c]; }
EndgameBase<ScaleFactor>* queenVsRookPawnsEndgame(Color c) { return &QueenVsRookPawnsEndgames[c]; }
EndgameBase<ScaleFactor>* rookPawnsVsKingEndgame(Color c) { return &RookPawnsVsKingEndgames[c]; }
EndgameBase<ScaleFactor>* pawnVsPawnEndgame(Color c) { return &PawnVsPawnEndgames[c]; }
