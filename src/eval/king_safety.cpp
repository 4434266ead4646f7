// King safety: the pawn shelter in front of a king against the attack units the enemy has
// gathered around it. The units index the king-danger table; its middle-game value is both
// subtracted from the score and reported as the evaluation's margin, because a king under fire
// is exactly where a static value is least reliable.
#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/evaluation_context.h"
#include "eval/pawns.h"
#include "eval/weights.h"

namespace {

// Danger of the king's own square seen from its side, rank 1 first: a king in the open centre
// or far up the board is easier to attack.
constexpr int KingSquareDanger[SquareCount] = {
    2,  0,  2,  5,  5,  2,  0,  2,   //
    2,  2,  4,  8,  8,  4,  2,  2,   //
    7,  10, 12, 12, 12, 12, 10, 7,   //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15};

// Attack units of checks: contact checks by a supported queen or rook, and checks from a
// distance on squares the defender does not cover.
constexpr int QueenContactUnits = 6;
constexpr int RookContactUnits = 4;
constexpr int QueenCheckUnits = 3;
constexpr int RookCheckUnits = 2;
constexpr int MinorCheckUnits = 1;

constexpr int MaxAttackerUnits = 25;
constexpr int MaxDangerUnits = KingDangerUnits - 1;

// Without a queen and at least a rook's worth beside it an attack on the king goes nowhere.
constexpr Value KingAttackMaterialMin = QueenValueMidgame + RookValueMidgame - 1;

}  // namespace

template <Color Us>
void setupKingZone(const Position& pos, EvalContext& context) {
  constexpr Color Them = ~Us;
  const Bitboard aroundKing = StepAttacks[WhiteKing][pos.kingSquare(Them)];
  context.attacks[Them][King] = aroundKing;
  context.attacks[Us][Pawn] = context.pawns->attackedSquares[Us];

  if (pos.pieceCount(Us, Queen) && pos.nonPawnMaterial(Us) > KingAttackMaterialMin) {
    // The zone reaches one rank further toward the attacker, where its pieces come from.
    context.kingZone[Them] = aroundKing | shift<-pawnPush(Us)>(aroundKing);
    // Pawns storming the king count as attackers too, two of them as one piece.
    context.kingAttackers[Us] = popCount(aroundKing & context.attacks[Us][Pawn]) / 2;
  } else {
    context.kingZone[Them] = 0;
    context.kingAttackers[Us] = 0;
  }
  context.kingAttackWeight[Us] = 0;
  context.kingAdjacentHits[Us] = 0;
}

template <Color Us>
Score kingTerm(const Position& pos, EvalContext& context) {
  constexpr Color Them = ~Us;
  const Square king = pos.kingSquare(Us);
  const Bitboard* ours = context.attacks[Us];
  const Bitboard* theirs = context.attacks[Them];

  // 1. The pawn shelter, cached with the pawn structure.
  const Score shelter = context.pawns->kingShelter(pos, Us);

  // 2. A single attacker, or attackers that touch no square next to the king, are no threat.
  if (context.kingAttackers[Them] < 2 || context.kingAdjacentHits[Them] == 0) return shelter;

  // 3. Squares next to the king that the enemy attacks and only the king defends.
  const Bitboard undefended =
      theirs[0] & ours[King] & ~(ours[Pawn] | ours[Knight] | ours[Bishop] | ours[Rook] | ours[Queen]);

  // 4. Base units: the attackers and their weight, hits next to the king, the king's square,
  // less a good shelter.
  int units = std::min(MaxAttackerUnits,
                       context.kingAttackers[Them] * context.kingAttackWeight[Them] / 2)
            + 3 * (context.kingAdjacentHits[Them] + popCount(undefended))
            + KingSquareDanger[relativeSquare(Us, king)] - midgameValue(shelter) / 32;

  const Bitboard enemyPieces = pos.pieces(Them);
  const int tempoFactor = pos.sideToMove() == Them ? 2 : 1;

  // 5. Queen contact checks, where another enemy piece supports the queen so the king cannot
  // take it. They count double when the attacker is to move and can play them at once.
  Bitboard contact = undefended & theirs[Queen] & ~enemyPieces;
  if (contact) {
    contact &= theirs[Pawn] | theirs[Knight] | theirs[Bishop] | theirs[Rook];
    if (contact) units += QueenContactUnits * popCount(contact) * tempoFactor;
  }

  // 6. Rook contact checks, on the squares orthogonally next to the king.
  contact = undefended & theirs[Rook] & ~enemyPieces & EmptyBoardAttacks[Rook][king];
  if (contact) {
    contact &= theirs[Pawn] | theirs[Knight] | theirs[Bishop] | theirs[Queen];
    if (contact) units += RookContactUnits * popCount(contact) * tempoFactor;
  }

  // 7. Checks from a distance, from squares we neither occupy nor cover.
  const Bitboard safe = ~(enemyPieces | ours[0]);
  const Bitboard rookLines = rookAttacks(king, pos.pieces());
  const Bitboard bishopLines = bishopAttacks(king, pos.pieces());
  units += QueenCheckUnits * popCount((rookLines | bishopLines) & safe & theirs[Queen]);
  units += RookCheckUnits * popCount(rookLines & safe & theirs[Rook]);
  units += MinorCheckUnits * popCount(bishopLines & safe & theirs[Bishop]);
  units += MinorCheckUnits * popCount(StepAttacks[WhiteKnight][king] & safe & theirs[Knight]);

  // 8. The danger table weighs the root side's own king and the enemy king differently.
  units = std::clamp(units, 0, MaxDangerUnits);
  const Score danger = context.weights->kingDanger[Us == context.rootSide ? 1 : 0][units];
  context.margin[Us] += midgameValue(danger);
  return shelter - danger;
}

template void setupKingZone<White>(const Position&, EvalContext&);
template void setupKingZone<Black>(const Position&, EvalContext&);
template Score kingTerm<White>(const Position&, EvalContext&);
template Score kingTerm<Black>(const Position&, EvalContext&);
