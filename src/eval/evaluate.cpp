// The static evaluation: the order of the terms, the piece terms (mobility, outposts, x-ray
// pins, rooks and queens on the seventh, rook files, trapped rooks), threats, space, the
// endgame scale and the blend of the two phases. King safety and passed pawns have files of
// their own.
#include "eval/evaluate.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluation_context.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"


namespace {

constexpr Score TempoBonus = makeScore(24, 11);
constexpr Score RookOpenFile = makeScore(43, 21);
constexpr Score RookSemiOpenFile = makeScore(19, 10);
constexpr Score RookSeventh = makeScore(47, 98);
constexpr Score QueenSeventh = makeScore(27, 54);
constexpr Score CorneredBishopPenalty = makeScore(100, 100);
constexpr Score LooseMinorBonus = makeScore(25, 10);

// A piece standing where an enemy pawn attacks it, by the piece's type.
constexpr Score PawnAttackPenalty[8] = {
    0, 0, makeScore(56, 70), makeScore(56, 70), makeScore(76, 99), makeScore(86, 118), 0, 0};

// [attacker][victim]: an attack on an enemy piece that its pawns do not cover (threats), and a
// slider lined up on the enemy king behind a single enemy piece (x-ray pins). Kings are never
// worth a bonus as victims.
constexpr Score AttackBonus[8][8] = {
    {},
    {},
    {0, makeScore(7, 39), 0, makeScore(24, 49), makeScore(41, 100), makeScore(41, 100)},
    {0, makeScore(7, 39), makeScore(24, 49), 0, makeScore(41, 100), makeScore(41, 100)},
    {0, makeScore(-1, 29), makeScore(15, 49), makeScore(15, 49), 0, makeScore(24, 49)},
    {0, makeScore(15, 39), makeScore(15, 39), makeScore(15, 39), makeScore(15, 39), 0},
    {},
    {}};

// [type][number of safe squares attacked]. Even a queen attacks at most 27 squares.
constexpr Score MobilityScore[8][32] = {
    {},
    {},
    {makeScore(-38, -33), makeScore(-25, -23), makeScore(-12, -13), makeScore(0, -3),
     makeScore(12, 7), makeScore(25, 17), makeScore(31, 22), makeScore(38, 27),
     makeScore(38, 27)},
    {makeScore(-25, -30), makeScore(-11, -16), makeScore(3, -2), makeScore(17, 12),
     makeScore(31, 26), makeScore(45, 40), makeScore(57, 52), makeScore(65, 60),
     makeScore(71, 65), makeScore(74, 69), makeScore(76, 71), makeScore(78, 73),
     makeScore(79, 74), makeScore(80, 75), makeScore(81, 76), makeScore(81, 76)},
    {makeScore(-20, -36), makeScore(-14, -19), makeScore(-8, -3), makeScore(-2, 13),
     makeScore(4, 29), makeScore(10, 46), makeScore(14, 62), makeScore(19, 79),
     makeScore(23, 95), makeScore(26, 106), makeScore(27, 111), makeScore(28, 114),
     makeScore(29, 116), makeScore(30, 117), makeScore(31, 118), makeScore(32, 118)},
    {makeScore(-10, -18), makeScore(-8, -13), makeScore(-6, -7), makeScore(-3, -2),
     makeScore(-1, 3), makeScore(1, 8), makeScore(3, 13), makeScore(5, 19),
     makeScore(8, 23), makeScore(10, 27), makeScore(12, 32), makeScore(15, 34),
     makeScore(16, 35), makeScore(17, 35), makeScore(18, 35), makeScore(20, 35),
     makeScore(20, 35), makeScore(20, 35), makeScore(20, 35), makeScore(20, 35),
     makeScore(20, 35), makeScore(20, 35), makeScore(20, 35), makeScore(20, 35),
     makeScore(20, 35), makeScore(20, 35), makeScore(20, 35), makeScore(20, 35),
     makeScore(20, 35), makeScore(20, 35), makeScore(20, 35), makeScore(20, 35)},
    {},
    {}};

// Outpost bonuses by the square seen from the piece's own side, rank 1 first. Only squares no
// enemy pawn can ever attack qualify.
constexpr int KnightOutpost[SquareCount] = {
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 0, 4,  8,  8,  4,  0, 0,  //
    0, 4, 17, 26, 26, 17, 4, 0,  //
    0, 8, 26, 35, 35, 26, 8, 0,  //
    0, 4, 17, 17, 17, 17, 4, 0,  //
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 0, 0,  0,  0,  0,  0, 0};

constexpr int BishopOutpost[SquareCount] = {
    0, 0,  0,  0,  0,  0,  0,  0,  //
    0, 0,  0,  0,  0,  0,  0,  0,  //
    0, 0,  5,  5,  5,  5,  0,  0,  //
    0, 5,  10, 10, 10, 10, 5,  0,  //
    0, 10, 21, 21, 21, 21, 10, 0,  //
    0, 5,  8,  8,  8,  8,  5,  0,  //
    0, 0,  0,  0,  0,  0,  0,  0,  //
    0, 0,  0,  0,  0,  0,  0,  0};

// Weight of a piece that reaches the zone around the enemy king, by type.
constexpr int KingAttackWeight[8] = {0, 0, 2, 2, 3, 5, 0, 0};

// A rook with this many safe squares or fewer, shut in beside its own king, is trapped.
constexpr int TrappedRookMaxMobility = 6;
constexpr int TrappedRookBase = 180;
constexpr int TrappedRookPerSquare = 16;

// Files c to f of the ranks behind the middle: the centre each side fights to control.
constexpr Bitboard SpaceMask[2] = {0x3C3C3C00ULL, 0x3C3C3C00000000ULL};

// Opposite-coloured bishops in an ending, in 64ths: a lone pawn, several pawns, other pieces.
constexpr ScaleFactor OppositeBishopsOnePawnScale = 8;
constexpr ScaleFactor OppositeBishopsScale = 32;
constexpr ScaleFactor OppositeBishopsWithPiecesScale = 50;

// The terms of Us's pieces of one type; fills attacks[Us][Type] and adds to the raw mobility
// and to Us's king attack counters.
template <Color Us, PieceType Type>
Score evaluatePieceType(const Position& pos, EvalContext& context, Score& mobility,
                        Bitboard mobilityArea) {
  constexpr Color Them = ~Us;
  const Square enemyKing = pos.kingSquare(Them);
  const Bitboard occupancy = pos.pieces();
  Score score = 0;
  context.attacks[Us][Type] = 0;

  for (const Square* list = pos.pieceList(Us, Type); *list != NoSquare; ++list) {
    const Square s = *list;

    // 1. Attacks. Bishops look through their own queens and rooks through their own rooks and
    // queens, so a battery counts the squares of the piece behind.
    Bitboard b;
    if constexpr (Type == Knight)
      b = StepAttacks[WhiteKnight][s];
    else if constexpr (Type == Bishop)
      b = bishopAttacks(s, occupancy ^ pos.pieces(Us, Queen));
    else if constexpr (Type == Rook)
      b = rookAttacks(s, occupancy ^ pos.pieces(Us, Rook, Queen));
    else
      b = queenAttacks(s, occupancy);

    context.attacks[Us][Type] |= b;

    // 2. Pieces that reach the enemy king's zone feed the king danger.
    if (b & context.kingZone[Them]) {
      context.kingAttackers[Us]++;
      context.kingAttackWeight[Us] += KingAttackWeight[Type];
      if (Bitboard adjacent = b & context.attacks[Them][King])
        context.kingAdjacentHits[Us] += popCount(adjacent);
    }

    // 3. Mobility: squares not held by own pieces and not covered by enemy pawns.
    const int safeSquares = popCount(b & mobilityArea);
    mobility += MobilityScore[Type][safeSquares];

    // 4. A slider lined up on the enemy king with a single enemy piece in between pins it (or
    // wins it once the king steps aside).
    if constexpr (Type != Knight) {
      if (EmptyBoardAttacks[Type][enemyKing] & SquareBit[s]) {
        const Bitboard between = Between[s][enemyKing] & occupancy;
        if (between && !moreThanOne(between) && (between & pos.pieces(Them)))
          score += AttackBonus[Type][typeOf(pos.pieceOn(lowestSquare(between)))];
      }
    }

    // 5. A piece attacked by a pawn has to move or be lost.
    if (context.attacks[Them][Pawn] & SquareBit[s]) score -= PawnAttackPenalty[Type];

    // 6. Outposts: a minor piece that no enemy pawn can ever drive away, worth more when a pawn
    // protects it, and most when the enemy has no minor piece left that could trade it off.
    if constexpr (Type == Knight || Type == Bishop) {
      if (!(pos.pieces(Them, Pawn) & PawnAttackSpan[Us][s])) {
        const Square own = relativeSquare(Us, s);
        int bonus = Type == Knight ? KnightOutpost[own] : BishopOutpost[own];
        if (bonus && (context.attacks[Us][Pawn] & SquareBit[s])) {
          const Bitboard sameColourSquares = isDarkSquare(s) ? DarkSquares : ~DarkSquares;
          if (!pos.pieces(Them, Knight) && !(pos.pieces(Them, Bishop) & sameColourSquares))
            bonus += bonus + bonus / 2;
          else
            bonus += bonus / 2;
        }
        score += makeScore(bonus, bonus);
      }
    }

    // 7. In Chess960 a bishop in its corner behind an own pawn can be shut in for good.
    if constexpr (Type == Bishop) {
      if (pos.isChess960()
          && (s == relativeSquare(Us, SqA1) || s == relativeSquare(Us, SqH1))) {
        const int diagonal = pawnPush(Us) + (fileOf(s) == FileA ? 1 : -1);
        const Piece ownPawn = makePiece(Us, Pawn);
        if (pos.pieceOn(s + diagonal) == ownPawn) {
          if (!pos.isEmpty(s + diagonal + pawnPush(Us)))
            score -= 2 * CorneredBishopPenalty;
          else if (pos.pieceOn(s + 2 * diagonal) == ownPawn)
            score -= CorneredBishopPenalty;
          else
            score -= makeScore(midgameValue(CorneredBishopPenalty) / 2,
                               endgameValue(CorneredBishopPenalty) / 2);
        }
      }
    }

    // 8. Major pieces on the seventh rank tie the enemy king to its back rank and eat pawns.
    if constexpr (Type == Rook || Type == Queen) {
      if (relativeRank(Us, s) == Rank7 && relativeRank(Us, enemyKing) == Rank8)
        score += Type == Rook ? RookSeventh : QueenSeventh;
    }

    if constexpr (Type == Rook) {
      const File f = fileOf(s);
      if (context.pawns->hasNoPawnOnFile(Us, f)) {
        // 9. Rooks belong on files without own pawns.
        score += context.pawns->hasNoPawnOnFile(Them, f) ? RookOpenFile : RookSemiOpenFile;
      } else if (safeSquares <= TrappedRookMaxMobility) {
        // 10. A rook on the far side of its uncastled king, with every file out blocked by
        // own pawns, is out of play; less so while castling can still free it.
        const Square king = pos.kingSquare(Us);
        const File kingFile = fileOf(king);
        const int semiOpen = context.pawns->semiOpenFiles[Us];
        const int filesLeftOfKing = (1 << kingFile) - 1;
        const int filesRightOfKing = 0xFF & ~((2 << kingFile) - 1);
        const bool shutIn = kingFile < FileE
                                ? f < kingFile && !(semiOpen & filesLeftOfKing)
                                : f > kingFile && !(semiOpen & filesRightOfKing);
        if (shutIn && (relativeRank(Us, king) == Rank1 || rankOf(king) == rankOf(s))) {
          int penalty = TrappedRookBase - TrappedRookPerSquare * safeSquares;
          if (pos.canCastle(Us)) penalty /= 2;
          score -= makeScore(penalty, 0);
        }
      }
    }
  }
  return score;
}

// All of Us's piece terms and raw mobility; completes attacks[Us]. With a breakdown, records
// the term of each piece type.
template <Color Us>
Score evaluatePieces(const Position& pos, EvalContext& context, Score& mobility,
                     EvaluationBreakdown* breakdown) {
  constexpr Color Them = ~Us;
  const Bitboard mobilityArea = ~(context.attacks[Them][Pawn] | pos.pieces(Us));
  mobility = 0;

  const Score knights = evaluatePieceType<Us, Knight>(pos, context, mobility, mobilityArea);
  const Score bishops = evaluatePieceType<Us, Bishop>(pos, context, mobility, mobilityArea);
  const Score rooks = evaluatePieceType<Us, Rook>(pos, context, mobility, mobilityArea);
  const Score queens = evaluatePieceType<Us, Queen>(pos, context, mobility, mobilityArea);

  Bitboard* attacks = context.attacks[Us];
  attacks[0] = attacks[Pawn] | attacks[Knight] | attacks[Bishop] | attacks[Rook]
             | attacks[Queen] | attacks[King];

  if (breakdown) {
    breakdown->terms[Us][KnightTerm] = knights;
    breakdown->terms[Us][BishopTerm] = bishops;
    breakdown->terms[Us][RookTerm] = rooks;
    breakdown->terms[Us][QueenTerm] = queens;
  }
  return knights + bishops + rooks + queens;
}

// Enemy pieces that hang or can be attacked with profit.
template <Color Us>
Score evaluateThreats(const Position& pos, const EvalContext& context) {
  constexpr Color Them = ~Us;
  Score score = 0;

  // 1. Undefended enemy minor pieces: targets for forks and double attacks.
  const Bitboard loose = pos.pieces(Them, Knight, Bishop) & ~context.attacks[Them][0];
  if (loose) score += moreThanOne(loose) ? 2 * LooseMinorBonus : LooseMinorBonus;

  // 2. Enemy pieces we attack that no enemy pawn protects.
  const Bitboard weak = pos.pieces(Them) & context.attacks[Us][0] & ~context.attacks[Them][Pawn];
  if (!weak) return score;

  // 3. Each kind of victim counts once per kind of attacker.
  for (PieceType attacker = Knight; attacker <= Queen; ++attacker) {
    const Bitboard targets = weak & context.attacks[Us][attacker];
    if (!targets) continue;
    for (PieceType victim = Pawn; victim <= Queen; ++victim)
      if (targets & pos.pieces(victim)) score += AttackBonus[attacker][victim];
  }
  return score;
}

// Safe central squares behind and around Us's pawns, counted double when a pawn stands in
// front of them: room to bring the pieces into play.
template <Color Us>
int spaceCount(const Position& pos, const EvalContext& context) {
  constexpr Color Them = ~Us;
  const Bitboard ownPawns = pos.pieces(Us, Pawn);
  const Bitboard safe = SpaceMask[Us] & ~ownPawns & ~context.attacks[Them][Pawn]
                      & (context.attacks[Us][0] | ~context.attacks[Them][0]);

  // Up to three ranks behind each pawn: one step, then two more.
  constexpr int Back = -pawnPush(Us);
  Bitboard behind = ownPawns;
  behind |= shift<Back>(behind);
  behind |= shift<Back>(shift<Back>(behind));
  return popCount(safe) + popCount(behind & safe);
}

}  // namespace

ScaleFactor scaleFactorFor(const Position& pos, const MaterialRecord& material, Score score) {
  const Color strong = endgameValue(score) > 0 ? White : Black;
  ScaleFactor scale = material.scaleFactorFor(pos, strong);

  // Bishops of opposite colours draw many endings a pawn or two up.
  if (material.phase < GamePhaseMax && scale == ScaleNormal
      && pos.pieceCount(White, Bishop) == 1 && pos.pieceCount(Black, Bishop) == 1) {
    const Square whiteBishop = pos.pieceList(White, Bishop)[0];
    const Square blackBishop = pos.pieceList(Black, Bishop)[0];
    if (isDarkSquare(whiteBishop) != isDarkSquare(blackBishop)) {
      if (pos.nonPawnMaterial(White) == BishopValueMidgame
          && pos.nonPawnMaterial(Black) == BishopValueMidgame)
        scale = popCount(pos.pieces(Pawn)) == 1 ? OppositeBishopsOnePawnScale
                                                : OppositeBishopsScale;
      else
        scale = OppositeBishopsWithPiecesScale;
    }
  }
  return scale;
}

namespace {

// The evaluation proper. With a breakdown every term is recorded on the way; the value is the
// same either way.
template <bool Traced>
Value evaluateAll(const Position& pos, Value& margin, EvaluationCaches caches,
                  EvaluationBreakdown* breakdown, Color rootSide) {
  const Color stm = pos.sideToMove();
  EvalContext context;
  context.weights = &caches.weights;
  context.margin[White] = context.margin[Black] = 0;
  context.rootSide = rootSide;

  // 1. The side to move is a tempo ahead.
  Score score = stm == White ? TempoBonus : -TempoBonus;

  // 2. Some material balances are known exactly: their evaluator has the last word.
  const MaterialRecord* material = caches.material.probe(pos);
  if (material->hasValueEndgame()) {
    margin = 0;
    const Value value = material->evaluateValueEndgame(pos);
    if constexpr (Traced) {
      breakdown->decidedByEndgame = true;
      breakdown->value = value;
      breakdown->sideToMoveMargin = 0;
    }
    return value;
  }
  context.material = material;

  // 3. Material with the placement bonuses, the imbalance and the pawn structure, all cached.
  PawnRecord* pawns = caches.pawns.probe(pos);
  context.pawns = pawns;
  const Score imbalance = makeScore(material->imbalance, material->imbalance);
  score += pos.placementScore() + imbalance + pawns->structureScore;

  // 4. King zones and the king and pawn attack sets, which every piece term reads.
  setupKingZone<White>(pos, context);
  setupKingZone<Black>(pos, context);

  // 5. Pieces and mobility. Both colours' attack sets are complete before any later term.
  Score mobility[2];
  score += evaluatePieces<White>(pos, context, mobility[White], breakdown)
         - evaluatePieces<Black>(pos, context, mobility[Black], breakdown);
  score += applyWeight(mobility[White] - mobility[Black], context.weights->mobility);

  // 6. King safety; each side's danger is also its margin.
  const Score king[2] = {kingTerm<White>(pos, context), kingTerm<Black>(pos, context)};
  score += king[White] - king[Black];

  // 7. Threats.
  const Score threats[2] = {evaluateThreats<White>(pos, context),
                            evaluateThreats<Black>(pos, context)};
  score += threats[White] - threats[Black];

  // 8. Passed pawns.
  const Score passed[2] = {passedTerm<White>(pos, context), passedTerm<Black>(pos, context)};
  score += passed[White] - passed[Black];

  // 9. Once a side has no pieces, a passer its king cannot catch may decide the game.
  const bool pieceless = !pos.nonPawnMaterial(White) || !pos.nonPawnMaterial(Black);
  Score unstoppable = 0;
  if (Traced || pieceless) unstoppable = unstoppableTerm(pos, context);
  if (pieceless) score += unstoppable;

  // 10. Space matters only with many pieces on the board.
  int space[2] = {0, 0};
  if (material->spaceMultiplier) {
    space[White] = spaceCount<White>(pos, context);
    space[Black] = spaceCount<Black>(pos, context);
    score += makeScore(material->spaceMultiplier * (space[White] - space[Black])
                           * midgameValue(context.weights->space) / 256,
                       0);
  }

  // 11. The end-game half is scaled down for drawish material.
  const ScaleFactor scale = scaleFactorFor(pos, *material, score);

  // 12. Blend by phase and round to the grain, halves up.
  const int phase = material->phase;
  const int endgame = endgameValue(score) * scale / ScaleNormal;
  const Value unrounded =
      (midgameValue(score) * phase + endgame * (GamePhaseMax - phase)) / GamePhaseMax;
  const Value value = (unrounded + ValueGrain / 2) & ~(ValueGrain - 1);

  // 13. Back to the side to move's point of view.
  margin = context.margin[stm];
  const Value result = stm == White ? value : -value;

  if constexpr (Traced) {
    Score(&terms)[2][EvaluationTermCount] = breakdown->terms;
    terms[White][PawnStructureTerm] = pawns->structureScore;
    terms[White][PlacementTerm] = pos.placementScore() + (stm == White ? TempoBonus : -TempoBonus);
    terms[White][ImbalanceTerm] = imbalance;
    terms[White][UnstoppablePawnTerm] = unstoppable;
    terms[White][TotalTerm] = score;
    for (Color c : {White, Black}) {
      terms[c][KingSafetyTerm] = king[c];
      terms[c][MobilityTerm] = applyWeight(mobility[c], context.weights->mobility);
      terms[c][ThreatTerm] = threats[c];
      terms[c][PassedPawnTerm] = passed[c];
      // Weighted before packing: with many minor pieces the raw product outgrows a half.
      terms[c][SpaceTerm] = makeScore(
          material->spaceMultiplier * space[c] * midgameValue(context.weights->space) / 256, 0);
      breakdown->margin[c] = context.margin[c];
    }
    breakdown->phase = phase;
    breakdown->scaleFactor = scale;
    breakdown->unroundedValue = unrounded;
    breakdown->whiteValue = value;
    breakdown->value = result;
    breakdown->sideToMoveMargin = margin;
  }
  return result;
}

}  // namespace

Value evaluate(const Position& pos, Value& margin, EvaluationCaches caches) {
  return evaluateAll<false>(pos, margin, caches, nullptr, caches.rootSide);
}

EvaluationBreakdown evaluateWithBreakdown(const Position& pos, EvaluationCaches caches) {
  EvaluationBreakdown breakdown{};
  Value margin;
  evaluateAll<true>(pos, margin, caches, &breakdown, caches.rootSide);
  return breakdown;
}
