// Passed pawns: the pawn table finds them, but their worth depends on the kings and pieces,
// so they are scored here on every evaluation. Once a side has no pieces left, a passer that
// the enemy king cannot catch is raced against the other side's best chance to queen.
#include <algorithm>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluation_context.h"
#include "eval/pawns.h"
#include "eval/weights.h"

namespace {

// End-game bonus per step along the pawn's path, by how safe the path is.
constexpr int SafeDefendedPathBonus = 17;
constexpr int SafePathBonus = 15;
constexpr int DefendedPathBonus = 13;
constexpr int ContestedPathBonus = 8;

// An unstoppable pawn is worth this much, less per ply it still needs to queen.
constexpr int UnstoppableBase = 1280;
constexpr int UnstoppablePerPly = 32;
// Plies to queen of a side without an unstoppable pawn, and of a sacrifice nobody makes.
constexpr int NeverQueens = 256;
// The distance of a square no pawn or king will reach: far beyond any race.
constexpr int Unreachable = 256;

// A side with at most a knight cannot stop a rook pawn as well as it stops others; rooks and
// queens stop it better.
constexpr Value WeakDefenceMaterial = KnightValueMidgame;

// The square in front of s for colour c, or NoSquare on c's last rank.
constexpr Square squareAhead(Color c, Square s) {
  return relativeRank(c, s) == Rank8 ? NoSquare : s + pawnPush(c);
}

// Moves the pawn of colour c on s needs to reach its last rank, the double step included.
int movesToQueen(Color c, Square s) {
  const Rank rank = relativeRank(c, s);
  return Rank8 - rank - (rank == Rank2 ? 1 : 0);
}

// Plies for that many pawn moves: the side to move makes its first one at once.
int pliesFor(int moves, Color c, Color sideToMove) {
  return 2 * moves - (c == sideToMove ? 1 : 0);
}

// The plies the fastest passer of colour c needs to queen when the enemy has no pieces and its
// king cannot catch the pawn; NeverQueens when c has no such passer.
int fastestUnstoppablePlies(const Position& pos, const EvalContext& context, Color c) {
  const Color stm = pos.sideToMove();
  int fastest = NeverQueens;
  if (pos.nonPawnMaterial(~c)) return fastest;
  for (Bitboard b = context.pawns->passers[c]; b;) {
    const Square s = popLowest(b);
    const Square queening = makeSquare(fileOf(s), relativeRank(c, Rank8));
    const Bitboard path = FileAhead[c][s];

    int moves = movesToQueen(c, s);
    const int kingMoves = Distance[pos.kingSquare(~c)][queening] - (c != stm ? 1 : 0);
    const bool defended = !(path & ~context.attacks[c][0]);

    // The rule of the square, then again with our own pieces in the way to step aside.
    if (moves >= kingMoves && !defended) continue;
    moves += popCount(path & pos.pieces(c));
    if (moves >= kingMoves && !defended) continue;

    fastest = std::min(fastest, pliesFor(moves, c, stm));
  }
  return fastest;
}

// How far the loser's nearest pawn is from forcing a trade with the winner's pawn on blocker,
// less the two steps such a lever takes anyway: a neighbour of an unopposed candidate that can
// come level with the blocker, or another candidate whose advance would attack it.
// Unreachable when no pawn can.
int leverDistance(Square blocker, Color winner, bool candidateOpposed, Bitboard neighbours,
                  Bitboard otherCandidates) {
  int distance = Unreachable;
  if (!candidateOpposed) {
    const Square ahead = squareAhead(winner, blocker);
    const Bitboard levers =
        ahead == NoSquare ? 0 : neighbours & AheadRanks[winner][rankOf(ahead)];
    for (Bitboard a = levers; a;)
      distance = std::min(distance, Distance[blocker][popLowest(a)] - 2);
  }
  for (Bitboard a = otherCandidates & PawnAttackSpan[winner][blocker]; a;)
    distance = std::min(distance, Distance[blocker][popLowest(a)] - 2);
  return distance;
}

}  // namespace

template <Color Us>
Score passedTerm(const Position& pos, const EvalContext& context) {
  constexpr Color Them = ~Us;
  constexpr int Push = pawnPush(Us);
  Bitboard passers = context.pawns->passers[Us];
  if (!passers) return 0;

  const Square ownKing = pos.kingSquare(Us);
  const Square enemyKing = pos.kingSquare(Them);
  Score sum = 0;

  while (passers) {
    const Square s = popLowest(passers);
    const int rank = relativeRank(Us, s);
    // Grows quadratically from the pawn's fourth rank on; zero on its second and third.
    const int rankFactor = (rank - 1) * (rank - 2);
    const int midgame = 20 * rankFactor;
    int endgame = 10 * (rankFactor + rank);

    const Square block = squareAhead(Us, s);
    if (rankFactor > 0 && block != NoSquare) {
      // 1. The enemy king should be far from the square in front, our own king close to it
      // and to the square after.
      endgame += 5 * rankFactor * Distance[enemyKing][block]
               - 2 * rankFactor * Distance[ownKing][block];
      if (relativeRank(Us, block) != Rank8)
        endgame -= rankFactor * Distance[ownKing][block + Push];

      // 2. A pawn that can advance: better the safer its path to the queening square.
      if (pos.isEmpty(block)) {
        const Bitboard path = FileAhead[Us][s];
        const Bitboard defended = path & context.attacks[Us][0];

        // An enemy rook or queen behind the pawn on its file covers the whole path through it.
        const Bitboard majorsBehind = FileAhead[Them][s] & pos.pieces(Them, Rook, Queen);
        const Bitboard unsafe = (majorsBehind && (rookAttacks(s, pos.pieces()) & majorsBehind))
                                    ? path
                                    : path & (pos.pieces(Them) | context.attacks[Them][0]);

        if (!unsafe)
          endgame += rankFactor * (defended == path ? SafeDefendedPathBonus : SafePathBonus);
        else
          endgame += rankFactor * ((unsafe & ~defended) ? ContestedPathBonus : DefendedPathBonus);
      }
    }

    // 3. Pawns beside it, or one rank behind ready to step up, support its advance.
    const Bitboard supporters = pos.pieces(Us, Pawn) & NeighbourFiles[fileOf(s)];
    if (supporters & RankMask[rankOf(s)])
      endgame += 20 * (rank - 1);
    else if (rank > Rank1 && (supporters & RankMask[rankOf(s - Push)]))
      endgame += 12 * (rank - 1);

    // 4. Rook pawns are hard for minor pieces to stop and easy for rooks.
    if (fileOf(s) == FileA || fileOf(s) == FileH) {
      if (pos.nonPawnMaterial(Them) <= WeakDefenceMaterial)
        endgame += endgame / 4;
      else if (pos.pieces(Them, Rook, Queen))
        endgame -= endgame / 4;
    }

    sum += makeScore(midgame, endgame);
  }
  return applyWeight(sum, context.weights->passedPawns);
}

Score unstoppableTerm(const Position& pos, const EvalContext& context) {
  const Color stm = pos.sideToMove();

  // 1. The fastest passer of each side that the enemy king cannot catch, when the enemy has no
  // pieces to stop it with.
  const int plies[2] = {fastestUnstoppablePlies(pos, context, White),
                        fastestUnstoppablePlies(pos, context, Black)};

  // 2. A race too close to call is left to the search.
  if (std::abs(plies[White] - plies[Black]) <= 2) return 0;

  const Color winner = plies[White] < plies[Black] ? White : Black;
  const Color loser = ~winner;
  const int winnerPlies = plies[winner];
  const Bitboard loserPawns = pos.pieces(loser, Pawn);
  const Bitboard winnerPawns = pos.pieces(winner, Pawn);

  // 3. The loser's pawns that could queen in time: frontmost on their file and fast enough.
  Bitboard candidates = loserPawns;
  for (Bitboard b = loserPawns; b;) {
    const Square s = popLowest(b);
    if (pliesFor(movesToQueen(loser, s), loser, stm) > winnerPlies + 2
        || (loserPawns & FileAhead[loser][s]))
      candidates &= ~SquareBit[s];
  }

  // 4. A fast enough passer of the loser keeps the game open.
  if (candidates & context.pawns->passers[loser]) return 0;

  // 5. Could a candidate still turn into a passer in time? The winner's king must catch every
  // blocker that would have to give way, or sacrifice itself against them.
  for (Bitboard b = candidates; b;) {
    const Square s = popLowest(b);
    const int ownPlies = pliesFor(movesToQueen(loser, s), loser, stm);
    const Bitboard neighbours = candidates & NeighbourFiles[fileOf(s)];
    const bool opposed = winnerPawns & FileAhead[loser][s];
    const Bitboard others = candidates & ~SquareBit[s];

    int kingPlies = 0;
    int blockerCount = 0;
    int nearest = Unreachable;
    int sacrificePlies = NeverQueens;

    // A blocker that no lever removes at once must be caught: the king's plies to it add up.
    for (Bitboard blockers = winnerPawns & PassedPawnSpan[loser][s]; blockers;) {
      const Square blocker = popLowest(blockers);
      const int d = leverDistance(blocker, winner, opposed, neighbours, others);
      if (d > 0) {
        kingPlies += 2 * d;
        blockerCount++;
        nearest = std::min(nearest, Distance[pos.kingSquare(loser)][blocker]);
        sacrificePlies = 2 * (blockerCount + nearest);
      }
    }

    kingPlies += ownPlies;
    if (winnerPlies + 2 >= kingPlies || winnerPlies + 2 >= sacrificePlies + ownPlies) return 0;
  }

  // 6. The winner queens first, by a clear margin.
  const int bonus = UnstoppableBase - UnstoppablePerPly * winnerPlies;
  return winner == White ? makeScore(0, bonus) : makeScore(0, -bonus);
}

template Score passedTerm<White>(const Position&, const EvalContext&);
template Score passedTerm<Black>(const Position&, const EvalContext&);
