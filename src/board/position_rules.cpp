// Read-only questions about a position and a move: pins and discovered checks, whether a move
// checks, whether an arbitrary move word could be played, what a capture sequence is worth,
// and whether the position is drawn by rule.
#include <algorithm>

#include "board/position.h"

Bitboard Position::lineBlockers(Square kingSq, Color sliderColor, Color blockerColor) const {
  // Sliders that would see the king on an empty board; of those, the lines held shut by
  // exactly one piece, when that piece is of the blocker colour.
  Bitboard snipers = (pieces(sliderColor, Rook, Queen) & EmptyBoardAttacks[Rook][kingSq])
                   | (pieces(sliderColor, Bishop, Queen) & EmptyBoardAttacks[Bishop][kingSq]);
  Bitboard blockers = 0;
  while (snipers) {
    const Bitboard between = Between[kingSq][popLowest(snipers)] & pieces();
    if (between && !moreThanOne(between) && (between & pieces(blockerColor))) blockers |= between;
  }
  return blockers;
}

bool Position::givesCheck(Move m, const CheckContext& context) const {
  const Color us = toMove;
  const Square from = originOf(m);
  const Square to = destinationOf(m);
  const Square enemyKing = context.enemyKing;
  const PieceType pt = typeOf(squares[from]);

  // 1. Direct check from the destination.
  if (context.checkSquares[pt] & SquareBit[to]) return true;

  // 2. Discovered check. A piece that alone blocks one of our lines to the enemy king opens it
  //    by leaving; only a pawn or a king can move while staying on that line.
  if ((context.discoveryCandidates & SquareBit[from])
      && ((pt != Pawn && pt != King) || !aligned(from, to, enemyKing)))
    return true;

  // 3. The special moves change the board beyond one piece's move.
  switch (kindOf(m)) {
    case NormalMove:
      return false;

    case PromotionMove:
      // Without the pawn on its origin, so that a line through that square counts.
      return pieceAttacks(makePiece(us, promotionTypeOf(m)), to, pieces() ^ SquareBit[from])
           & SquareBit[enemyKing];

    case EnPassantMove: {
      // Two pawns leave the rank at once, which may open a line neither opens alone.
      const Square capturedSquare = makeSquare(fileOf(to), rankOf(from));
      const Bitboard occupancy =
          (pieces() ^ SquareBit[from] ^ SquareBit[capturedSquare]) | SquareBit[to];
      return (rookAttacks(enemyKing, occupancy) & pieces(us, Rook, Queen))
           | (bishopAttacks(enemyKing, occupancy) & pieces(us, Bishop, Queen));
    }

    case CastlingMove: {
      const CastlingSide side = castlingSideOf(from, to);
      const Square kingTo = castlingKingTo(us, side);
      const Square rookTo = castlingRookTo(us, side);
      const Bitboard occupancy = (pieces() ^ SquareBit[from] ^ SquareBit[to])
                               | SquareBit[kingTo] | SquareBit[rookTo];
      return rookAttacks(rookTo, occupancy) & SquareBit[enemyKing];
    }
  }
  return false;
}

namespace {

// Bits 12-13 carry the promotion piece and are zero in every other kind of move.
constexpr Move PromotionBits = 0x3000;

// A castling word names the king and the rook it castles with. It is playable when that right
// is held, the path is empty and the king crosses no attacked square, exactly as the generator
// decides; nothing is left for the legality test, which passes every castling move.
bool isPlayableCastling(const Position& position, Move m) {
  const Color us = position.sideToMove();
  const Square kingFrom = originOf(m);
  const Square rookFrom = destinationOf(m);
  if ((m & PromotionBits) || position.inCheck() || kingFrom != position.kingSquare(us) ||
      position.pieceOn(rookFrom) != makePiece(us, Rook))
    return false;

  for (const CastlingSide side : {KingSide, QueenSide}) {
    if (!position.canCastle(us, side) || position.castlingRookSquare(us, side) != rookFrom)
      continue;
    if (position.castlingPath(us, side) & position.pieces()) return false;

    const Square kingTo = castlingKingTo(us, side);
    const Bitboard enemies = position.pieces(~us);
    const int towardOrigin = kingTo > kingFrom ? -1 : 1;
    for (Square s = kingTo; s != kingFrom; s += towardOrigin)
      if (position.attackersOf(s) & enemies) return false;

    // A rook off its corner (Chess960, or a standard FEN granting a right to an inner rook)
    // may shield the king's destination along the back rank.
    return !(position.attackersOf(kingTo, position.pieces() ^ SquareBit[rookFrom]) & enemies);
  }
  return false;
}

// En passant takes the pawn that has just made a double step, landing behind it. In check it
// must take the checking pawn or block a single checker; the legality test then looks for the
// lines that the two vanishing pawns open.
bool isPlayableEnPassant(const Position& position, Move m) {
  const Color us = position.sideToMove();
  const Square from = originOf(m);
  const Square to = destinationOf(m);
  const Piece pawn = makePiece(us, Pawn);
  if ((m & PromotionBits) || to != position.enPassantSquare() || position.pieceOn(from) != pawn ||
      !(StepAttacks[pawn][from] & SquareBit[to]))
    return false;

  if (!position.inCheck()) return true;
  const Bitboard checkers = position.checkers();
  if (moreThanOne(checkers)) return false;
  const Square checker = lowestSquare(checkers);
  return checker == to - pawnPush(us) ||
         (Between[checker][position.kingSquare(us)] & SquareBit[to]) != 0;
}

}  // namespace

bool Position::isPseudoLegal(Move m) const {
  const Color us = toMove;
  const Square from = originOf(m);
  const Square to = destinationOf(m);

  // 1. Castling and en passant have shapes of their own; a normal move carries no promotion
  //    piece. Promotions follow the pawn rules below.
  if (isCastling(m)) return isPlayableCastling(*this, m);
  if (isEnPassant(m)) return isPlayableEnPassant(*this, m);
  if (!isPromotion(m) && (m & PromotionBits)) return false;

  // 2. Our piece on the origin, none of ours on the destination.
  const Piece piece = squares[from];
  if (piece == NoPiece || colorOf(piece) != us) return false;
  if (pieces(us) & SquareBit[to]) return false;

  if (typeOf(piece) == Pawn) {
    // 3. Forward only; onto the last rank exactly when the move is a promotion; and one of the
    //    three pawn steps.
    if (us == White ? to < from : to > from) return false;
    if (isPromotion(m) != (relativeRank(us, to) == Rank8)) return false;
    const int step = us == White ? to - from : from - to;
    const bool capture = (step == 7 || step == 9) && (pieces(~us) & SquareBit[to])
                      && fileDistance(from, to) == 1;
    const bool push = step == 8 && isEmpty(to);
    const bool doublePush = step == 16 && relativeRank(us, from) == Rank2 && isEmpty(to)
                         && isEmpty(to - pawnPush(us));
    if (!capture && !push && !doublePush) return false;
  } else if (isPromotion(m) || !(pieceAttacks(piece, from, pieces()) & SquareBit[to])) {
    // 4. Only pawns promote; other pieces must attack the destination.
    return false;
  }

  // 5. In check the move must answer it: a king steps off every attacked square (looking
  //    through its own origin), anything else captures or blocks a single checker.
  if (inCheck()) {
    if (typeOf(piece) == King)
      return !(attackersOf(to, pieces() ^ SquareBit[from]) & pieces(~us));
    if (moreThanOne(checkers())) return false;
    const Square checker = lowestSquare(checkers());
    return ((Between[checker][kingSquare(us)] | checkers()) & SquareBit[to]) != 0;
  }
  return true;
}

Value Position::exchangeValue(Move m) const {
  if (isCastling(m)) return 0;

  const Square from = originOf(m);
  const Square to = destinationOf(m);

  // One entry per capture; the exchange ends when a side runs out of attackers, and every
  // piece on the board captures at most once.
  Value swapList[SquareCount + 2];
  int length = 1;

  // 1. The first capture, with the mover lifted off its origin (and the pawn taken en passant
  //    off its square) so that sliders behind them join in.
  Bitboard occupancy = pieces() ^ SquareBit[from];
  swapList[0] = MidgamePieceValue[squares[to]];
  if (isEnPassant(m)) {
    occupancy ^= SquareBit[to - pawnPush(toMove)];
    swapList[0] = MidgamePieceValue[Pawn];
  }

  // 2. Both sides' attackers of the square; the mover's opponent recaptures first.
  Bitboard attackers = attackersOf(to, occupancy);
  Color side = ~colorOf(squares[from]);
  Bitboard sideAttackers = attackers & pieces(side);
  if (!sideAttackers) return swapList[0];

  // 3. Alternate recaptures with the least valuable attacker. Each capture may uncover a
  //    slider standing behind the capturing piece; used pieces drop out of the occupancy.
  PieceType onSquare = typeOf(squares[from]);
  do {
    swapList[length] = MidgamePieceValue[onSquare] - swapList[length - 1];
    ++length;

    PieceType attacker = Pawn;
    while (!(sideAttackers & pieces(attacker))) ++attacker;

    // 4. A king may only take last: when the other side still attacks the square, the king
    //    would be captured, which outweighs anything. Pieces that have already captured, the
    //    first mover included, are out of the occupancy and no longer count.
    if (attacker == King) {
      if (attackers & occupancy & pieces(~side)) swapList[length++] = 16 * QueenValueMidgame;
      break;
    }

    const Bitboard used = sideAttackers & pieces(attacker);
    occupancy ^= used & (0 - used);
    if (attacker == Pawn || attacker == Bishop || attacker == Queen)
      attackers |= bishopAttacks(to, occupancy) & pieces(Bishop, Queen);
    if (attacker == Rook || attacker == Queen)
      attackers |= rookAttacks(to, occupancy) & pieces(Rook, Queen);
    attackers &= occupancy;

    onSquare = attacker;
    side = ~side;
    sideAttackers = attackers & pieces(side);
  } while (sideAttackers);

  // 5. Each side may stop capturing when going on would lose more: minimax from the end.
  while (--length) swapList[length - 1] = std::min(swapList[length - 1], -swapList[length]);
  return swapList[0];
}

bool Position::hasLegalMove() const {
  const Color us = toMove;
  const Bitboard pinned = pinnedPieces();
  auto playable = [&](Move m) { return isPseudoLegal(m) && isLegal(m, pinned); };

  // 1. Each piece of ours offers the words of its steps and attacks. A pawn's word onto the
  //    last rank is a promotion (if any promotion there is legal, so is the queen's), onto
  //    the en-passant square the capture: no push can reach that square behind an enemy pawn.
  for (Bitboard movers = pieces(us); movers;) {
    const Square from = popLowest(movers);
    const Piece piece = squares[from];
    Bitboard targets;
    if (typeOf(piece) == Pawn) {
      targets = StepAttacks[piece][from] | SquareBit[from + pawnPush(us)];
      if (relativeRank(us, from) == Rank2) targets |= SquareBit[from + 2 * pawnPush(us)];
    } else {
      targets = pieceAttacks(piece, from, pieces());
    }
    for (targets &= ~pieces(us); targets;) {
      const Square to = popLowest(targets);
      Move m = ::makeMove(from, to);
      if (typeOf(piece) == Pawn && relativeRank(us, to) == Rank8)
        m = makePromotionMove(from, to, Queen);
      else if (typeOf(piece) == Pawn && to == enPassantSquare())
        m = makeEnPassantMove(from, to);
      if (playable(m)) return true;
    }
  }

  // 2. Castling, with each rook a right is held for.
  for (const CastlingSide side : {KingSide, QueenSide})
    if (canCastle(us, side) &&
        playable(makeCastlingMove(kingSquare(us), castlingRookSquare(us, side))))
      return true;
  return false;
}

bool Position::isDraw() const {
  // 1. Bare kings, or a single minor piece against a bare king, cannot mate.
  if (!pieces(Pawn) && nonPawnMaterial(White) + nonPawnMaterial(Black) <= BishopValueMidgame)
    return true;

  // 2. Fifty moves without capture or pawn move, unless the last move mated.
  if (fiftyMoveCounter() >= 100 && (!inCheck() || hasLegalMove())) return true;

  // 3. A repetition of the present position since the last irreversible move or null move,
  //    with the same side to move, so at even distances from four plies back.
  const int reach = std::min(fiftyMoveCounter(), pliesSinceNull());
  const UndoInfo* record = current;
  for (int plies = 2; plies <= reach && record->prior && record->prior->prior; plies += 2) {
    record = record->prior->prior;
    if (plies >= 4 && record->positionKey == current->positionKey) return true;
  }
  return false;
}
