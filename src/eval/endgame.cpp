// The endgame registry and the value endgames: balances whose evaluation is replaced outright.
// The scaling endgames live in endgame_scaling.cpp.
#include "eval/endgame.h"

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"

namespace {

// Drives the weak king toward the edge, and most of all into a corner.
constexpr int MateTable[SquareCount] = {
    100, 90, 80, 70, 70, 80, 90, 100,
     90, 70, 60, 50, 50, 60, 70,  90,
     80, 60, 40, 30, 30, 40, 60,  80,
     70, 50, 30, 20, 20, 30, 50,  70,
     70, 50, 30, 20, 20, 30, 50,  70,
     80, 60, 40, 30, 30, 40, 60,  80,
     90, 70, 60, 50, 50, 60, 70,  90,
    100, 90, 80, 70, 70, 80, 90, 100};

// Bishop and knight mate only in a corner of the bishop's colour: this table, read for a
// dark-squared bishop, is largest in a1 and h8 and leads the king there along the edge.
constexpr int BishopKnightMateTable[SquareCount] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200};

// By the distance between the kings: the attacking king must come close to help mate.
constexpr int CloseKingBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};

// By the distance between the weak king and its knight: a knight cut off from its king is lost.
constexpr int KnightDistancePenalty[8] = {0, 10, 14, 20, 30, 42, 58, 80};

// Queen against rook, in end-game values.
constexpr Value QueenMinusRookEndgame = QueenValueEndgame - RookValueEndgame;

// Turns a result for the strong side into the side to move's point of view.
Value fromSideToMove(const Position& pos, Color strong, Value result) {
  return pos.sideToMove() == strong ? result : -result;
}

// Whether a king standing alone can step anywhere: its squares must not be attacked with the
// king itself taken off the board, so that a slider's line through it still counts.
bool loneKingCanMove(const Position& pos, Color c) {
  const Square king = pos.kingSquare(c);
  const Bitboard occupancy = pos.pieces() ^ SquareBit[king];
  for (Bitboard targets = StepAttacks[WhiteKing][king] & ~pos.pieces(c); targets;) {
    if (!(pos.attackersOf(popLowest(targets), occupancy) & pos.pieces(~c))) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Material keys of codes

Key materialKeyOf(std::string_view code, Color strongSide) {
  // The code names at most one rank of pieces; both lists start with a king and hold only
  // pieces after it.
  constexpr std::string_view PieceCodeLetters = "PNBRQ";
  if (code.size() < 2 || code.size() > 8 || code[0] != 'K' || strongSide == NoColor) return 0;
  const size_t weakStart = code.find('K', 1);
  if (weakStart == std::string_view::npos || code.find('K', weakStart + 1) != std::string_view::npos)
    return 0;

  // The material key depends only on the number of each piece: the n-th piece of a kind
  // contributes the key of that kind on square n.
  int counts[2][8] = {};
  for (size_t i = 1; i < code.size(); ++i) {
    if (i == weakStart) continue;
    const size_t letter = PieceCodeLetters.find(code[i]);
    if (letter == std::string_view::npos) return 0;
    const Color owner = i < weakStart ? strongSide : ~strongSide;
    ++counts[owner][Pawn + int(letter)];
  }
  Key key = 0;
  for (Color c : {White, Black})
    for (PieceType t = Pawn; t <= Queen; ++t)
      for (int n = 0; n < counts[c][t]; ++n) key ^= PieceSquareKey[c][t][n];
  return key;
}

// ---------------------------------------------------------------------------------------------
// Registry

template <EndgameType E>
void EndgameRegistry::add(std::string_view code) {
  for (Color strong : {White, Black}) {
    const Key key = materialKeyOf(code, strong);
    if constexpr (isScalingEndgame(E))
      scalingEndgames[key] = std::make_unique<Endgame<E, ScaleFactor>>(strong);
    else
      valueEndgames[key] = std::make_unique<Endgame<E, Value>>(strong);
  }
}

EndgameRegistry::EndgameRegistry() {
  add<KPK>("KPK");
  add<KNNK>("KNNK");
  add<KBNK>("KBNK");
  add<KRKP>("KRKP");
  add<KRKB>("KRKB");
  add<KRKN>("KRKN");
  add<KQKR>("KQKR");
  add<KBBKN>("KBBKN");

  add<KNPK>("KNPK");
  add<KRPKR>("KRPKR");
  add<KBPKB>("KBPKB");
  add<KBPKN>("KBPKN");
  add<KBPPKB>("KBPPKB");
  add<KRPPKRP>("KRPPKRP");
}

EndgameBase<Value>* EndgameRegistry::valueEndgameFor(Key materialKey) const {
  auto it = valueEndgames.find(materialKey);
  return it == valueEndgames.end() ? nullptr : it->second.get();
}

EndgameBase<ScaleFactor>* EndgameRegistry::scalingEndgameFor(Key materialKey) const {
  auto it = scalingEndgames.find(materialKey);
  return it == scalingEndgames.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Generic value endgames

// A bare king against anything that can mate: material counts, the weak king belongs on the
// edge and the strong king near it. Material that mates by force is a known win.
template <>
Value Endgame<LoneKing, Value>::operator()(const Position& pos) const {
  // Stalemate. The lone king is the weak side's only piece whenever this evaluator is used;
  // should it have others, they are assumed to have a move.
  if (pos.sideToMove() == weakColor && !pos.inCheck() &&
      pos.pieces(weakColor) == pos.pieces(weakColor, King) && !loneKingCanMove(pos, weakColor))
    return DrawValue;

  const Square strongKing = pos.kingSquare(strongColor);
  const Square weakKing = pos.kingSquare(weakColor);
  Value result = PawnValueEndgame * pos.pieceCount(strongColor, Pawn) +
                 pos.nonPawnMaterial(strongColor) + MateTable[weakKing] +
                 CloseKingBonus[Distance[strongKing][weakKing]];

  // Two bishops mate only when they run on different colours.
  const Square* bishops = pos.pieceList(strongColor, Bishop);
  if (pos.pieces(strongColor, Queen, Rook) ||
      (pos.pieceCount(strongColor, Bishop) >= 2 && oppositeColors(bishops[0], bishops[1])))
    result += KnownWinValue;

  return fromSideToMove(pos, strongColor, result);
}

// Minor pieces alone, at most two a side: nobody can force mate.
template <>
Value Endgame<MinorsOnly, Value>::operator()(const Position&) const {
  return DrawValue;
}

// ---------------------------------------------------------------------------------------------
// Registered value endgames

// Two knights cannot force mate.
template <>
Value Endgame<KNNK, Value>::operator()(const Position&) const {
  return DrawValue;
}

// Bishop and knight mate only in a corner of the bishop's colour. The table is laid out for a
// dark-squared bishop; for a light one the board is mirrored by file, which swaps the colours.
template <>
Value Endgame<KBNK, Value>::operator()(const Position& pos) const {
  Square strongKing = pos.kingSquare(strongColor);
  Square weakKing = pos.kingSquare(weakColor);
  if (!isDarkSquare(pos.pieceList(strongColor, Bishop)[0])) {
    strongKing = mirrorFile(strongKing);
    weakKing = mirrorFile(weakKing);
  }
  const Value result = KnownWinValue + CloseKingBonus[Distance[strongKing][weakKing]] +
                       BishopKnightMateTable[weakKing];
  return fromSideToMove(pos, strongColor, result);
}

// Rook against pawn: a race between the pawn and the kings.
template <>
Value Endgame<KRKP, Value>::operator()(const Position& pos) const {
  // Seen from the rook's side as White, the pawn runs down toward rank 1.
  const Square rookKing = relativeSquare(strongColor, pos.kingSquare(strongColor));
  const Square rook = relativeSquare(strongColor, pos.pieceList(strongColor, Rook)[0]);
  const Square pawnKing = relativeSquare(strongColor, pos.kingSquare(weakColor));
  const Square pawn = relativeSquare(strongColor, pos.pieceList(weakColor, Pawn)[0]);
  const Square queening = makeSquare(fileOf(pawn), Rank1);
  // The square the pawn goes to next (the pawn itself if it could not move).
  const Square next = rankOf(pawn) > Rank1 ? pawn - 8 : pawn;
  const int strongTempo = pos.sideToMove() == strongColor;
  const int weakTempo = 1 - strongTempo;

  Value result;
  if (fileOf(rookKing) == fileOf(pawn) && rookKing < pawn) {
    // 1. The rook's king stands in front of the pawn: the pawn falls.
    result = RookValueEndgame - Distance[rookKing][pawn];
  } else if (Distance[pawnKing][pawn] - weakTempo >= 3 && Distance[pawnKing][rook] >= 3) {
    // 2. The pawn's king is too far away to help it or to hit the rook.
    result = RookValueEndgame - Distance[rookKing][pawn];
  } else if (rankOf(pawnKing) <= Rank3 && Distance[pawnKing][pawn] == 1 &&
             rankOf(rookKing) >= Rank4 && Distance[rookKing][pawn] - strongTempo > 2) {
    // 3. An advanced pawn escorted by its king while the other king is out of reach: drawish.
    result = 80 - 8 * Distance[rookKing][pawn];
  } else {
    // 4. Otherwise count the tempi of the race for the square in front of the pawn.
    result = 200 - 8 * (Distance[rookKing][next] - Distance[pawnKing][next] -
                        Distance[pawn][queening]);
  }
  return fromSideToMove(pos, strongColor, result);
}

// Rook against bishop is normally a draw; only a king driven to the edge is in danger.
template <>
Value Endgame<KRKB, Value>::operator()(const Position& pos) const {
  return fromSideToMove(pos, strongColor, MateTable[pos.kingSquare(weakColor)]);
}

// Rook against knight: the edge is dangerous, and more so with the knight far from its king.
template <>
Value Endgame<KRKN, Value>::operator()(const Position& pos) const {
  const Square weakKing = pos.kingSquare(weakColor);
  const Square knight = pos.pieceList(weakColor, Knight)[0];
  const Value result = MateTable[weakKing] + KnightDistancePenalty[Distance[weakKing][knight]];
  return fromSideToMove(pos, strongColor, result);
}

// Queen against rook is a win in general: the material difference, the weak king on the edge,
// the strong king close.
template <>
Value Endgame<KQKR, Value>::operator()(const Position& pos) const {
  const Square strongKing = pos.kingSquare(strongColor);
  const Square weakKing = pos.kingSquare(weakColor);
  const Value result = QueenMinusRookEndgame + MateTable[weakKing] +
                       CloseKingBonus[Distance[strongKing][weakKing]];
  return fromSideToMove(pos, strongColor, result);
}

// Two bishops against a knight: winning chances grow as the knight strays from its king and
// is pushed where it has few squares.
template <>
Value Endgame<KBBKN, Value>::operator()(const Position& pos) const {
  const Square strongKing = pos.kingSquare(strongColor);
  const Square weakKing = pos.kingSquare(weakColor);
  const Square knight = pos.pieceList(weakColor, Knight)[0];
  const Value result = BishopValueEndgame + CloseKingBonus[Distance[strongKing][weakKing]] +
                       32 * Distance[weakKing][knight] +
                       8 * (8 - popCount(StepAttacks[WhiteKnight][knight]));
  return fromSideToMove(pos, strongColor, result);
}

// King and pawn against king, decided by the bitbase. A won position scores a little more as
// the pawn advances so that the search pushes it.
template <>
Value Endgame<KPK, Value>::operator()(const Position& pos) const {
  const Square pawn = pos.pieceList(strongColor, Pawn)[0];
  if (!probeKpkForSide(strongColor, pos.kingSquare(strongColor), pawn, pos.kingSquare(weakColor),
                       pos.sideToMove()))
    return DrawValue;

  // The pawn's rank counted from its own side: 1 on its starting square, 6 on the seventh.
  const Value result = KnownWinValue + PawnValueEndgame + relativeRank(strongColor, pawn);
  return fromSideToMove(pos, strongColor, result);
}

// ---------------------------------------------------------------------------------------------
// Shared generic evaluators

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
