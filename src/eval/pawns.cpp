#include "eval/pawns.h"

#include <algorithm>

#include "board/bitboard.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Pawn-structure weights, (middle game, end game). A pawn is opposed when an enemy pawn stands
// somewhere in front of it on its file: an opposed weakness is harder for the enemy to reach.

constexpr Score IsolatedPenalty[2][8] = {
    {makeScore(37, 45), makeScore(54, 52), makeScore(60, 52), makeScore(60, 52),
     makeScore(60, 52), makeScore(60, 52), makeScore(54, 52), makeScore(37, 45)},
    {makeScore(25, 30), makeScore(36, 35), makeScore(40, 35), makeScore(40, 35),
     makeScore(40, 35), makeScore(40, 35), makeScore(36, 35), makeScore(25, 30)}};

constexpr Score DoubledPenalty[2][8] = {
    {makeScore(13, 43), makeScore(20, 48), makeScore(23, 48), makeScore(23, 48),
     makeScore(23, 48), makeScore(23, 48), makeScore(20, 48), makeScore(13, 43)},
    {makeScore(13, 43), makeScore(20, 48), makeScore(23, 48), makeScore(23, 48),
     makeScore(23, 48), makeScore(23, 48), makeScore(20, 48), makeScore(13, 43)}};

constexpr Score BackwardPenalty[2][8] = {
    {makeScore(30, 42), makeScore(43, 46), makeScore(49, 46), makeScore(49, 46),
     makeScore(49, 46), makeScore(49, 46), makeScore(43, 46), makeScore(30, 42)},
    {makeScore(20, 28), makeScore(29, 31), makeScore(33, 31), makeScore(33, 31),
     makeScore(33, 31), makeScore(33, 31), makeScore(29, 31), makeScore(20, 28)}};

constexpr Score ConnectedBonus[8] = {
    makeScore(11, -1), makeScore(13, -1), makeScore(13, -1), makeScore(14, -1),
    makeScore(14, -1), makeScore(13, -1), makeScore(13, -1), makeScore(11, -1)};

// By relative rank: a candidate grows more valuable the nearer it is to promotion.
constexpr Score CandidatePasserBonus[8] = {
    makeScore(0, 0),  makeScore(6, 13),   makeScore(6, 13), makeScore(14, 29),
    makeScore(34, 68), makeScore(83, 166), makeScore(0, 0),  makeScore(0, 0)};

// Scales the whole pawn-structure sum; fixed, no option changes it.
constexpr Score PawnStructureWeight = makeScore(233, 201);

// ---------------------------------------------------------------------------------------------
// King shelter, plain middle-game units.

constexpr int ShelterBase = 263;

// [0 = the king's file, 1 = a neighbouring file][relative rank of our rearmost pawn on the file,
// rank 1 (index 0) standing for no pawn]. A pawn that has left its second rank leaves a hole.
constexpr int ShelterHole[2][8] = {{141, 0, 38, 102, 128, 141, 141, 0},
                                   {61, 0, 16, 44, 56, 61, 61, 0}};

// [1 when the enemy pawn stands right in front of ours, else 0][relative rank of the enemy's
// rearmost pawn on the file, rank 1 (index 0) standing for none]. A blocked storm pawn cannot
// open the file, so it threatens half as much.
constexpr int StormThreat[2][8] = {{26, 0, 128, 51, 26, 0, 0, 0},
                                   {13, 0, 64, 25, 13, 0, 0, 0}};

// The pawn of a set that stands nearest to Us's back rank.
template <Color Us> Square rearmost(Bitboard b) {
  return Us == White ? lowestSquare(b) : highestSquare(b);
}

// Scores Us's pawns and fills Us's passers and semi-open files. Every notion of ahead, behind
// and relative rank is Us's, so the two colours are scored alike.
template <Color Us> Score evaluatePawns(const Position& pos, PawnRecord& record) {
  constexpr Color Them = ~Us;
  const Bitboard ours = pos.pieces(Us, Pawn);
  const Bitboard theirs = pos.pieces(Them, Pawn);
  const Bitboard allPawns = ours | theirs;
  Score value = 0;

  for (const Square* list = pos.pieceList(Us, Pawn); *list != NoSquare; ++list) {
    const Square s = *list;
    const File f = fileOf(s);
    const Rank r = rankOf(s);
    const Bitboard attacks = StepAttacks[makePiece(Us, Pawn)][s];

    // 1. The file holds an own pawn now.
    record.semiOpenFiles[Us] &= ~(1 << f);

    // 2. The basic flags. Connected: a neighbour stands beside the pawn or one rank behind,
    // so one of them defends the other or can step up to do so.
    const Bitboard neighbours = ours & NeighbourFiles[f];
    const bool isolated = !neighbours;
    const bool doubled = ours & FileAhead[Us][s];
    const bool opposed = theirs & FileAhead[Us][s];
    const bool passed = !(theirs & PassedPawnSpan[Us][s]);
    const bool connected = neighbours & (RankMask[r] | shift<-pawnPush(Us)>(RankMask[r]));

    // 3. Backward: no neighbour can come up to defend the pawn, and the square it would step to
    // is watched by an enemy pawn. Walk the two attack squares forward until they meet a pawn
    // of either colour: the pawn is backward when the enemy gets there first (on that rank or
    // the next). A non-isolated, unconnected pawn with no neighbour behind has one ahead, which
    // stops the walk; the emptiness test only guards against impossible boards.
    bool backward = false;
    if (!(passed || isolated || connected) && !(ours & PawnAttackSpan[Them][s])
        && !(attacks & theirs)) {
      Bitboard b = attacks;
      while (b && !(b & allPawns)) b = shift<pawnPush(Us)>(b);
      backward = (b | shift<pawnPush(Us)>(b)) & theirs;
    }

    // 4. Candidate passer: an unopposed pawn with at least as many own pawns beside or behind
    // it on the neighbouring files as there are enemy pawns ahead on them can force its way.
    bool candidate = false;
    if (!(opposed || passed || backward || isolated)) {
      const Bitboard supporters =
          ours & NeighbourFiles[f] & (RankMask[r] | AheadRanks[Them][r]);
      candidate = supporters && popCount(supporters) >= popCount(theirs & PawnAttackSpan[Us][s]);
    }

    // 5. Of two pawns on a file only the front one can promote.
    if (passed && !doubled) record.passers[Us] |= SquareBit[s];

    // 6. The score.
    if (isolated) value -= IsolatedPenalty[opposed][f];
    if (doubled) value -= DoubledPenalty[opposed][f];
    if (backward) value -= BackwardPenalty[opposed][f];
    if (connected) value += ConnectedBonus[f];
    if (candidate) value += CandidatePasserBonus[relativeRank(Us, s)];
  }
  return value;
}

// The middle-game shelter of Us's king as if it stood on s: the holes in its pawn cover on the
// three files around s and the enemy pawns storming them. Only pawns on the king's rank or in
// front of it count; own pawns beside the king give it no cover.
template <Color Us> int shelterStorm(const Position& pos, Square s) {
  constexpr Color Them = ~Us;
  const Rank kingRank = rankOf(s);
  const Bitboard pawns = pos.pieces(Pawn) & (AheadRanks[Us][kingRank] | RankMask[kingRank]);
  const Bitboard ours = pawns & pos.pieces(Us) & ~RankMask[kingRank];
  const Bitboard theirs = pawns & pos.pieces(Them);

  // A king on the edge is covered by the same three files as one a file further in.
  const File kingFile = std::clamp(fileOf(s), FileB, FileG);

  int value = ShelterBase;
  for (int f = kingFile - 1; f <= kingFile + 1; ++f) {
    const Bitboard oursOnFile = ours & FileMask[f];
    const Bitboard theirsOnFile = theirs & FileMask[f];
    const int rankUs = oursOnFile ? relativeRank(Us, rearmost<Us>(oursOnFile)) : Rank1;
    const int rankThem = theirsOnFile ? relativeRank(Us, rearmost<Us>(theirsOnFile)) : Rank1;
    value -= ShelterHole[f != kingFile][rankUs];
    value -= StormThreat[rankThem == rankUs + 1][rankThem];
  }
  return value;
}

}  // namespace

template <Color Us> Score PawnRecord::computeShelter(const Position& pos) {
  // 1. The cache keys: the king square and our own castling bits.
  const Square kingSq = pos.kingSquare(Us);
  shelterKingSquare[Us] = kingSq;
  shelterCastling[Us] = pos.castlingRights() & (Us == White ? 3 : 12);

  // 2. In the end game the king should stay near its pawns: 16 per step to the nearest one.
  int endgame = 0;
  const Bitboard pawns = pos.pieces(Us, Pawn);
  if (pawns) {
    int distance = 1;
    while (distance < 7 && !(DistanceRing[kingSq][distance - 1] & pawns)) ++distance;
    endgame = -16 * distance;
  }

  // 3. A king still on its own half is sheltered by its pawns; while it may castle, it is as
  // safe as the better of where it stands and where castling would take it.
  int midgame = 0;
  if (relativeRank(Us, kingSq) <= Rank4) {
    midgame = shelterStorm<Us>(pos, kingSq);
    if (pos.canCastle(Us, KingSide))
      midgame = std::max(midgame, shelterStorm<Us>(pos, castlingKingTo(Us, KingSide)));
    if (pos.canCastle(Us, QueenSide))
      midgame = std::max(midgame, shelterStorm<Us>(pos, castlingKingTo(Us, QueenSide)));
  }

  // 4. Cache and return.
  shelterScore[Us] = makeScore(midgame, endgame);
  return shelterScore[Us];
}

template Score PawnRecord::computeShelter<White>(const Position&);
template Score PawnRecord::computeShelter<Black>(const Position&);

PawnTable::PawnTable() : records(allocateCacheRecords<PawnRecord>(Size)) {
  // A zeroed slot would answer as if it held the record of pawn key 0, the key of every
  // position without pawns, with no open file and a shelter cached for a king on a1; the
  // allocation keeps key 0 out of the one slot it lands in, so the first probe of every slot
  // computes.
}

void PawnTable::computeRecord(const Position& pos, Key key, PawnRecord& record) {
  // 1. A new pawn configuration: the shelters cached for the old one are void.
  record.key = key;
  record.passers[White] = record.passers[Black] = 0;
  record.shelterKingSquare[White] = record.shelterKingSquare[Black] = NoSquare;
  record.semiOpenFiles[White] = record.semiOpenFiles[Black] = 0xFF;

  // 2. Pawn attacks: diagonally forward, without wrapping round the board edge.
  const Bitboard white = pos.pieces(White, Pawn);
  const Bitboard black = pos.pieces(Black, Pawn);
  record.attackedSquares[White] = shift<7>(white) | shift<9>(white);
  record.attackedSquares[Black] = shift<-9>(black) | shift<-7>(black);

  // 3. The two colours' structures, weighted as one difference.
  const Score blackValue = evaluatePawns<Black>(pos, record);
  const Score whiteValue = evaluatePawns<White>(pos, record);
  record.structureScore = applyWeight(whiteValue - blackValue, PawnStructureWeight);
}
