// The scaling endgames: drawish patterns in balances where the general evaluation would
// overrate the stronger side. Each answers a factor in 64ths for the end-game half of the
// score, or ScaleNone when its pattern is absent.
#include <algorithm>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/endgame.h"
#include "eval/material.h"

namespace {

// Rook and two pawns against rook and pawn with the defending king in front: the scale by the
// relative rank of the more advanced pawn. From the seventh rank the blockade no longer holds.
constexpr ScaleFactor BlockadeScaleByTopRank[8] = {ScaleNone, 10, 10, 15, 20, 40, ScaleNone,
                                                   ScaleNone};

// The square one step ahead for the colour, or the square itself at the board's edge.
Square stepAhead(Square s, Color c) {
  const Square next = s + pawnPush(c);
  return isSquare(next) ? next : s;
}

// Rook and pawn against rook. A won set-up scales down from ScaleMax by these for each step
// the strong king, or the pawn, still has to go to the queening square.
constexpr ScaleFactor PerKingStep = 2;
constexpr ScaleFactor PerPawnStep = 8;
// A pawn held back by the defending king ahead of it: on the pawn's file, or on a neighbouring
// file, less PerKingStep for each step between the kings.
constexpr ScaleFactor KingAheadOnFileScale = 10;
constexpr ScaleFactor KingAheadBesideFileScale = 24;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Generic scaling endgames

// Bishop and rook pawns: a bishop that does not control the queening square cannot drive the
// defending king out of the corner in front of the pawns.
template <>
ScaleFactor Endgame<BishopRookPawns, ScaleFactor>::operator()(const Position& pos) const {
  const Bitboard pawns = pos.pieces(strongColor, Pawn);
  const File file = fileOf(pos.pieceList(strongColor, Pawn)[0]);
  if ((file != FileA && file != FileH) || (pawns & ~FileMask[file])) return ScaleNone;

  const Square queening = relativeSquare(strongColor, makeSquare(file, Rank8));
  const Square bishop = pos.pieceList(strongColor, Bishop)[0];
  const Square weakKing = pos.kingSquare(weakColor);
  if (!oppositeColors(queening, bishop)) return ScaleNone;
  if (std::abs(fileOf(weakKing) - file) > 1) return ScaleNone;

  const Square frontPawn = strongColor == White ? highestSquare(pawns) : lowestSquare(pawns);
  const Rank top = relativeRank(strongColor, frontPawn);
  if (Distance[weakKing][queening] <= 1 || relativeRank(strongColor, weakKing) >= top)
    return ScaleDraw;
  return ScaleNone;
}

// Queen against rook and pawns: the rook on the third rank, defended by a pawn, with the king
// sheltered behind, forms a fortress the queen cannot break.
template <>
ScaleFactor Endgame<QueenVsRookPawns, ScaleFactor>::operator()(const Position& pos) const {
  const Square weakKing = pos.kingSquare(weakColor);
  if (relativeRank(weakColor, weakKing) > Rank2) return ScaleNone;
  if (relativeRank(weakColor, pos.kingSquare(strongColor)) <= Rank3) return ScaleNone;

  const Bitboard pawns = pos.pieces(weakColor, Pawn);
  if (!(pos.pieces(weakColor, Rook) & RankMask[relativeRank(weakColor, Rank3)]) ||
      !(pawns & RankMask[relativeRank(weakColor, Rank2)]) ||
      !(StepAttacks[WhiteKing][weakKing] & pawns))
    return ScaleNone;

  // The squares from which a weak pawn defends the rook are those a strong pawn on the rook's
  // square would attack.
  const Square rook = pos.pieceList(weakColor, Rook)[0];
  if (StepAttacks[makePiece(strongColor, Pawn)][rook] & pawns) return ScaleDraw;
  return ScaleNone;
}

// Rook pawns alone against a king: a king in front of them, or in the corner, cannot be
// driven away.
template <>
ScaleFactor Endgame<RookPawnsVsKing, ScaleFactor>::operator()(const Position& pos) const {
  const Bitboard pawns = pos.pieces(strongColor, Pawn);
  const Square weakKing = pos.kingSquare(weakColor);

  for (File file : {FileA, FileH}) {
    if (pawns & ~FileMask[file]) continue;
    const Square corner = relativeSquare(strongColor, makeSquare(file, Rank8));
    if (Distance[weakKing][corner] <= 1) return ScaleDraw;
    if (fileOf(weakKing) == file && !(pawns & AheadRanks[strongColor][rankOf(weakKing)]))
      return ScaleDraw;
    return ScaleNone;
  }
  return ScaleNone;
}

// One pawn each: when the strong pawn has not gone far, the ending is judged as if the weak
// pawn were not there.
template <>
ScaleFactor Endgame<PawnVsPawn, ScaleFactor>::operator()(const Position& pos) const {
  // A pawn that has reached its fifth rank is left to the general evaluation, except on a rook
  // file (which the bitbase mirrors onto the a-file).
  const Square pawn = pos.pieceList(strongColor, Pawn)[0];
  const File file = fileOf(pawn);
  if (relativeRank(strongColor, pawn) >= Rank5 && file != FileA && file != FileH)
    return ScaleNone;
  return probeKpkForSide(strongColor, pos.kingSquare(strongColor), pawn,
                         pos.kingSquare(weakColor), pos.sideToMove())
             ? ScaleNone
             : ScaleDraw;
}

// ---------------------------------------------------------------------------------------------
// Registered scaling endgames

// Knight and rook pawn on the seventh: a king in the corner in front of the pawn cannot be
// dislodged by the knight.
template <>
ScaleFactor Endgame<KNPK, ScaleFactor>::operator()(const Position& pos) const {
  const Square pawn = pos.pieceList(strongColor, Pawn)[0];
  const Square weakKing = pos.kingSquare(weakColor);
  const auto blockedInCorner = [&](Square seventh, Square corner) {
    return pawn == relativeSquare(strongColor, seventh) &&
           Distance[weakKing][relativeSquare(strongColor, corner)] <= 1;
  };
  return blockedInCorner(SqA7, SqA8) || blockedInCorner(SqH7, SqH8) ? ScaleDraw : ScaleNone;
}

// Bishop and pawn against knight: a king in front of the pawn holds when the bishop cannot
// attack it, or when the pawn has not advanced far.
template <>
ScaleFactor Endgame<KBPKN, ScaleFactor>::operator()(const Position& pos) const {
  const Square pawn = pos.pieceList(strongColor, Pawn)[0];
  const Square bishop = pos.pieceList(strongColor, Bishop)[0];
  const Square weakKing = pos.kingSquare(weakColor);
  if (fileOf(weakKing) == fileOf(pawn) &&
      relativeRank(strongColor, weakKing) > relativeRank(strongColor, pawn) &&
      (oppositeColors(weakKing, bishop) || relativeRank(strongColor, weakKing) <= Rank6))
    return ScaleDraw;
  return ScaleNone;
}

// Bishop and pawn against bishop: a blockading king draws as above; with bishops of opposite
// colours, so does a bishop that controls the pawn's path from a distance.
template <>
ScaleFactor Endgame<KBPKB, ScaleFactor>::operator()(const Position& pos) const {
  const Square pawn = pos.pieceList(strongColor, Pawn)[0];
  const Square strongBishop = pos.pieceList(strongColor, Bishop)[0];
  const Square weakBishop = pos.pieceList(weakColor, Bishop)[0];
  const Square weakKing = pos.kingSquare(weakColor);

  // 1. The weak king blockades on a square the strong bishop cannot reach, or early enough.
  if (fileOf(weakKing) == fileOf(pawn) &&
      relativeRank(strongColor, weakKing) > relativeRank(strongColor, pawn) &&
      (oppositeColors(weakKing, strongBishop) || relativeRank(strongColor, weakKing) <= Rank6))
    return ScaleDraw;

  // 2. Bishops of the same colour: no special knowledge.
  if (!oppositeColors(strongBishop, weakBishop)) return ScaleNone;

  // 3. Opposite colours: a pawn that has not reached the sixth rank is stopped.
  if (relativeRank(strongColor, pawn) <= Rank5) return ScaleDraw;

  // 4. The king stands somewhere on the pawn's path.
  const Bitboard path = FileAhead[strongColor][pawn];
  if (path & SquareBit[weakKing]) return ScaleDraw;

  // 5. The weak bishop watches the path and cannot be hit by the pawn soon.
  if ((bishopAttacks(weakBishop, pos.pieces()) & path) && Distance[weakBishop][pawn] >= 3)
    return ScaleDraw;
  return ScaleNone;
}

// Two pawns against a bishop of the other colour: the weak king on the right blockading
// square, helped by its bishop, stops both.
template <>
ScaleFactor Endgame<KBPPKB, ScaleFactor>::operator()(const Position& pos) const {
  const Square strongBishop = pos.pieceList(strongColor, Bishop)[0];
  const Square weakBishop = pos.pieceList(weakColor, Bishop)[0];
  if (!oppositeColors(strongBishop, weakBishop)) return ScaleNone;

  const Square weakKing = pos.kingSquare(weakColor);
  const Square pawn1 = pos.pieceList(strongColor, Pawn)[0];
  const Square pawn2 = pos.pieceList(strongColor, Pawn)[1];

  // 1. block1 is the square in front of the more advanced pawn, block2 the square beside the
  // other pawn on the advanced pawn's rank.
  Square block1, block2;
  if (relativeRank(strongColor, pawn1) > relativeRank(strongColor, pawn2)) {
    block1 = stepAhead(pawn1, strongColor);
    block2 = makeSquare(fileOf(pawn2), rankOf(pawn1));
  } else {
    block1 = stepAhead(pawn2, strongColor);
    block2 = makeSquare(fileOf(pawn1), rankOf(pawn2));
  }

  // 2. By how far apart the pawns stand.
  const Bitboard weakBishops = pos.pieces(weakColor, Bishop);
  switch (fileDistance(pawn1, pawn2)) {
    case 0:
      // Doubled pawns: a king in front of them on the colour the bishop cannot attack.
      if (fileOf(weakKing) == fileOf(block1) &&
          relativeRank(strongColor, weakKing) >= relativeRank(strongColor, block1) &&
          oppositeColors(weakKing, strongBishop))
        return ScaleDraw;
      return ScaleNone;

    case 1:
      // Adjacent files: the king blockades one pawn and the bishop the other.
      if (weakKing == block1 && oppositeColors(block1, strongBishop) &&
          (weakBishop == block2 || (bishopAttacks(block2, pos.pieces()) & weakBishops) ||
           rankDistance(pawn1, pawn2) >= 2))
        return ScaleDraw;
      if (weakKing == block2 && oppositeColors(block2, strongBishop) &&
          (weakBishop == block1 || (bishopAttacks(block1, pos.pieces()) & weakBishops)))
        return ScaleDraw;
      return ScaleNone;

    default:
      return ScaleNone;
  }
}

// Rook and two pawns against rook and pawn, with no passed pawn: a king in front of the pawns
// holds, less surely the further they have come.
template <>
ScaleFactor Endgame<KRPPKRP, ScaleFactor>::operator()(const Position& pos) const {
  const Square pawn1 = pos.pieceList(strongColor, Pawn)[0];
  const Square pawn2 = pos.pieceList(strongColor, Pawn)[1];
  const Square weakKing = pos.kingSquare(weakColor);
  const Bitboard weakPawns = pos.pieces(weakColor, Pawn);

  // 1. A passed pawn is a winning try the general evaluation sees well enough.
  if (!(weakPawns & PassedPawnSpan[strongColor][pawn1]) ||
      !(weakPawns & PassedPawnSpan[strongColor][pawn2]))
    return ScaleNone;

  // 2. top is the more advanced pawn's relative rank.
  const Rank top = std::max(relativeRank(strongColor, pawn1), relativeRank(strongColor, pawn2));

  // 3. The king stands ahead of both pawns, at most a file away from each.
  if (fileDistance(weakKing, pawn1) <= 1 && fileDistance(weakKing, pawn2) <= 1 &&
      relativeRank(strongColor, weakKing) > top)
    return BlockadeScaleByTopRank[top];
  return ScaleNone;
}

// Rook and pawn against rook: the classical drawing set-ups (the defending king in front of
// the pawn, the rook checking from behind or from the side) and the winning ones (the pawn
// escorted with the rook behind it).
template <>
ScaleFactor Endgame<KRPKR, ScaleFactor>::operator()(const Position& pos) const {
  // Normalise: the strong side plays up the board with its pawn on files a..d.
  Square wk = relativeSquare(strongColor, pos.kingSquare(strongColor));
  Square wr = relativeSquare(strongColor, pos.pieceList(strongColor, Rook)[0]);
  Square wp = relativeSquare(strongColor, pos.pieceList(strongColor, Pawn)[0]);
  Square bk = relativeSquare(strongColor, pos.kingSquare(weakColor));
  Square br = relativeSquare(strongColor, pos.pieceList(weakColor, Rook)[0]);
  if (fileOf(wp) >= FileE) {
    wk = mirrorFile(wk);
    wr = mirrorFile(wr);
    wp = mirrorFile(wp);
    bk = mirrorFile(bk);
    br = mirrorFile(br);
  }
  // A pawn on the last rank would have no square in front; such positions cannot arise.
  if (rankOf(wp) == Rank8) return ScaleNone;

  // Every rank below is White's, the strong side's, after the normalisation.
  const File f = fileOf(wp);
  const Rank r = rankOf(wp);
  const Square queening = makeSquare(f, Rank8);
  const Square front = wp + pawnPush(White);
  const int tempo = pos.sideToMove() == strongColor;

  // 1. The defending king on the queening square with its rook on the sixth rank (the
  // third-rank defence), or the pawn still far back.
  if (r <= Rank5 && Distance[bk][queening] <= 1 && rankOf(wk) <= Rank5 &&
      (rankOf(br) == Rank6 || (r <= Rank3 && rankOf(wr) != Rank6)))
    return ScaleDraw;

  // 2. The pawn on the sixth: the rook checks from the first rank, or from far on the side.
  if (r == Rank6 && Distance[bk][queening] <= 1 && rankOf(wk) + tempo <= Rank6 &&
      (rankOf(br) == Rank1 || (!tempo && fileDistance(br, wp) >= 3)))
    return ScaleDraw;

  // 3. The king on the queening square and the rook behind the pawn on the first rank.
  if (r >= Rank6 && bk == queening && rankOf(br) == Rank1 && (!tempo || Distance[wk][wp] >= 2))
    return ScaleDraw;

  // 4. The rook pawn on a7 with its rook in front: the defending king on g7 or h7 and the
  // defending rook behind the pawn hold it.
  if (wp == SqA7 && wr == SqA8 && (bk == SqH7 || bk == SqG7) && fileOf(br) == FileA &&
      (rankOf(br) <= Rank3 || fileOf(wk) >= FileD || rankOf(wk) <= Rank5))
    return ScaleDraw;

  // 5. The king right in front of the pawn, the other king too far to chase it away.
  if (r <= Rank5 && bk == front && Distance[wk][wp] - tempo >= 2 && Distance[wk][br] - tempo >= 2)
    return ScaleDraw;

  // 6. The pawn on the seventh with the rook behind it and the king closer to the queening
  // square: a win.
  if (r == Rank7 && f != FileA && fileOf(wr) == f && wr != queening &&
      Distance[wk][queening] < Distance[bk][queening] - 2 + tempo &&
      Distance[wk][queening] < Distance[bk][wr] + tempo)
    return ScaleMax - PerKingStep * Distance[wk][queening];

  // 7. The rook behind the pawn and the king ahead of the defender on the pawn's path: a win,
  // surer as the pawn advances.
  if (f != FileA && fileOf(wr) == f && wr < wp &&
      Distance[wk][queening] < Distance[bk][queening] - 2 + tempo &&
      Distance[wk][front] < Distance[bk][front] - 2 + tempo) {
    const int escape = Distance[bk][wr] + tempo;
    if (escape >= 3 || (escape > Distance[wk][queening] && escape > Distance[wk][front]))
      return ScaleMax - PerPawnStep * Distance[wp][queening] - PerKingStep * Distance[wk][queening];
  }

  // 8. A pawn not beyond its fourth rank with the defending king ahead of it.
  if (r <= Rank4 && bk > wp) {
    if (fileOf(bk) == f) return KingAheadOnFileScale;
    if (fileDistance(bk, wp) == 1 && Distance[wk][bk] > 2)
      return KingAheadBesideFileScale - PerKingStep * Distance[wk][bk];
  }
  return ScaleNone;
}
