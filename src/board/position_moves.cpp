// Making and unmaking moves. Everything a move changes is updated incrementally: the three
// placement forms, the three keys, material, the placement score, the counters, the
// en-passant square, the castling rights and the checkers. The results equal what the
// from-scratch computations give; the board tests hold them to that.
#include <cstddef>
#include <cstring>

#include "board/keys.h"
#include "board/position.h"

namespace {

// The new record starts as a copy of the fields that survive a move, which lead the record.
constexpr size_t CopiedForward = offsetof(UndoInfo, positionKey);

}  // namespace

void Position::removeFromList(Color c, PieceType t, Square s) {
  // The last piece of the list fills the gap, so the slots stay dense from 0.
  const int last = --pieceCounts[c][t];
  const Square lastSquare = pieceSquares[c][t][last];
  listIndex[lastSquare] = listIndex[s];
  pieceSquares[c][t][listIndex[s]] = lastSquare;
  pieceSquares[c][t][last] = NoSquare;
}

void Position::appendToList(Color c, PieceType t, Square s) {
  listIndex[s] = pieceCounts[c][t]++;
  pieceSquares[c][t][listIndex[s]] = s;
}

void Position::movePiece(Color c, PieceType t, Square from, Square to) {
  const Bitboard fromTo = SquareBit[from] ^ SquareBit[to];
  piecesByType[NoPieceType] ^= fromTo;
  piecesByType[t] ^= fromTo;
  piecesByColor[c] ^= fromTo;
  squares[to] = squares[from];
  squares[from] = NoPiece;
  listIndex[to] = listIndex[from];
  pieceSquares[c][t][listIndex[to]] = to;
}

void Position::removePiece(Color c, PieceType t, Square s) {
  const Bitboard bit = SquareBit[s];
  piecesByType[NoPieceType] ^= bit;
  piecesByType[t] ^= bit;
  piecesByColor[c] ^= bit;
  squares[s] = NoPiece;
  removeFromList(c, t, s);
}

void Position::changePieceType(Color c, PieceType from, PieceType to, Square s) {
  piecesByType[from] ^= SquareBit[s];
  piecesByType[to] ^= SquareBit[s];
  squares[s] = makePiece(c, to);
  removeFromList(c, from, s);
  appendToList(c, to, s);
}

void Position::makeMove(Move m, UndoInfo& newRecord) {
  const CheckContext context(*this);
  makeMove(m, newRecord, context, givesCheck(m, context));
}

void Position::makeMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                        bool moveGivesCheck) {
  if (toMove == White)
    doMove<White>(m, newRecord, context, moveGivesCheck);
  else
    doMove<Black>(m, newRecord, context, moveGivesCheck);
}

void Position::unmakeMove(Move m) {
  if (toMove == White)
    undoMove<Black>(m);
  else
    undoMove<White>(m);
}

template <Color Us>
void Position::doMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                      bool moveGivesCheck) {
  constexpr Color Them = ~Us;

  // 1. Push the new record: it inherits what a move only adjusts.
  std::memcpy(static_cast<void*>(&newRecord), current, CopiedForward);
  newRecord.prior = current;
  current = &newRecord;
  UndoInfo& st = newRecord;

  // The counters are read from the old record: the copy's stores are still in flight, and
  // the two neighbouring counters, read together, would straddle two of them and wait.
  Key key = st.prior->positionKey ^ SideKey;
  st.fiftyMoveCounter = st.prior->fiftyMoveCounter + 1;
  st.pliesSinceNull = st.prior->pliesSinceNull + 1;

  if (isCastling(m)) {
    doCastling<Us>(originOf(m), destinationOf(m), key);
    return;
  }

  const Square from = originOf(m);
  const Square to = destinationOf(m);
  const Piece piece = squares[from];
  const PieceType pt = typeOf(piece);

  // 2. Find the captured piece. The pawn taken en passant is not on the destination, so its
  //    square is emptied here; the moving pawn overwrites an ordinary victim later.
  Square capturedSquare = to;
  PieceType captured;
  if (isEnPassant(m)) {
    capturedSquare = to - pawnPush(Us);
    captured = Pawn;
    squares[capturedSquare] = NoPiece;
    st.pawnsKey ^= PieceSquareKey[Them][Pawn][capturedSquare];
  } else {
    captured = typeOf(squares[to]);
  }

  // 3. Take the victim off the board, its list, the keys and the material.
  if (captured) {
    if (captured == Pawn) {
      if (!isEnPassant(m)) st.pawnsKey ^= PieceSquareKey[Them][Pawn][capturedSquare];
    } else {
      st.nonPawnMaterial[Them] -= MidgamePieceValue[captured];
    }
    removePiece(Them, captured, capturedSquare);
    key ^= PieceSquareKey[Them][captured][capturedSquare];
    st.materialSignature ^= PieceSquareKey[Them][captured][pieceCounts[Them][captured]];
    st.placementScore -= PieceSquareScore[makePiece(Them, captured)][capturedSquare];
    st.fiftyMoveCounter = 0;
  }

  // 4. The mover's key, the old en-passant square and any castling rights the move spends
  //    (by leaving a king or rook square, or by capturing on a rook square).
  key ^= PieceSquareKey[Us][pt][from] ^ PieceSquareKey[Us][pt][to];
  if (st.enPassantSquare != NoSquare) {
    key ^= EnPassantKey[fileOf(st.enPassantSquare)];
    st.enPassantSquare = NoSquare;
  }
  if (st.castlingRights) {
    const int lost = st.castlingRights & (castlingLossMask[from] | castlingLossMask[to]);
    if (lost) {
      key ^= CastlingKey[lost];
      st.castlingRights &= ~lost;
    }
  }

  // 5. Move the piece in all three placement forms.
  movePiece(Us, pt, from, to);

  // 6. Pawn moves: a new en-passant square when an enemy pawn could take, promotion, the pawn
  //    key, and the fifty-move counter starts again.
  if (pt == Pawn) {
    if ((from ^ to) == 16) {
      const Square passed = Square((from + to) / 2);
      if (StepAttacks[makePiece(Us, Pawn)][passed] & pieces(Them, Pawn)) {
        st.enPassantSquare = passed;
        key ^= EnPassantKey[fileOf(passed)];
      }
    }
    if (isPromotion(m)) {
      const PieceType promoted = promotionTypeOf(m);
      const int promotedSlot = pieceCounts[Us][promoted];
      changePieceType(Us, Pawn, promoted, to);
      key ^= PieceSquareKey[Us][Pawn][to] ^ PieceSquareKey[Us][promoted][to];
      st.pawnsKey ^= PieceSquareKey[Us][Pawn][to];
      st.materialSignature ^= PieceSquareKey[Us][promoted][promotedSlot]
                            ^ PieceSquareKey[Us][Pawn][pieceCounts[Us][Pawn]];
      st.placementScore += PieceSquareScore[makePiece(Us, promoted)][to]
                         - PieceSquareScore[makePiece(Us, Pawn)][to];
      st.nonPawnMaterial[Us] += MidgamePieceValue[promoted];
    }
    st.pawnsKey ^= PieceSquareKey[Us][Pawn][from] ^ PieceSquareKey[Us][Pawn][to];
    st.fiftyMoveCounter = 0;
  }

  // 7. The placement score of the mover, as it stood on its origin, and the record's rest.
  st.placementScore += PieceSquareScore[piece][to] - PieceSquareScore[piece][from];
  st.capturedPieceType = captured;
  st.positionKey = key;
  st.checkers = 0;

  // 8. Checkers, only when the move checks.
  if (moveGivesCheck) st.checkers = checkersAfter<Us>(m, pt, context);

  toMove = Them;
}

template <Color Us>
Bitboard Position::checkersAfter(Move m, PieceType mover, const CheckContext& context) const {
  // Promotions and en passant change the board in ways the context does not foresee, so they
  // are looked up afresh; otherwise the checker is the mover itself and/or a slider it
  // uncovered.
  if (isSpecial(m)) return attackersOf(context.enemyKing) & pieces(Us);
  Bitboard checkers = 0;
  if (context.checkSquares[mover] & SquareBit[destinationOf(m)])
    checkers |= SquareBit[destinationOf(m)];
  if (context.discoveryCandidates & SquareBit[originOf(m)]) {
    // A rook blocking a straight line to the enemy king would already be checking it, so a
    // rook can only uncover a diagonal, and a bishop only a straight line.
    if (mover != Rook)
      checkers |= rookAttacks(context.enemyKing, pieces()) & pieces(Us, Rook, Queen);
    if (mover != Bishop)
      checkers |= bishopAttacks(context.enemyKing, pieces()) & pieces(Us, Bishop, Queen);
  }
  return checkers;
}

void Position::makeBoardMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                             bool moveGivesCheck) {
  if (toMove == White)
    doBoardMove<White>(m, newRecord, context, moveGivesCheck);
  else
    doBoardMove<Black>(m, newRecord, context, moveGivesCheck);
}

template <Color Us>
void Position::doBoardMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                           bool moveGivesCheck) {
  constexpr Color Them = ~Us;
  const Square from = originOf(m);
  const Square to = destinationOf(m);

  // 1. The new record holds only what generation and unmaking read.
  newRecord.castlingRights =
      current->castlingRights & ~(castlingLossMask[from] | castlingLossMask[to]);
  newRecord.enPassantSquare = NoSquare;
  newRecord.capturedPieceType = NoPieceType;
  newRecord.checkers = 0;
  newRecord.prior = current;
  current = &newRecord;
  toMove = Them;

  if (isCastling(m)) {
    const CastlingSide side = castlingSideOf(from, to);
    moveCastlingPieces(Us, from, to, castlingKingTo(Us, side), castlingRookTo(Us, side));
    newRecord.checkers = attackersOf(kingSquare(Them)) & pieces(Us);
    return;
  }

  // 2. The victim leaves the board; the pawn taken en passant is not on the destination.
  const PieceType pt = typeOf(squares[from]);
  const Square capturedSquare = isEnPassant(m) ? to - pawnPush(Us) : to;
  if (const PieceType captured = typeOf(squares[capturedSquare]); captured) {
    removePiece(Them, captured, capturedSquare);
    newRecord.capturedPieceType = captured;
  }

  // 3. The mover, and for a pawn its en-passant square and promotion.
  movePiece(Us, pt, from, to);
  if (pt == Pawn) {
    const Square passed = Square((from + to) / 2);
    if ((from ^ to) == 16 && (StepAttacks[makePiece(Us, Pawn)][passed] & pieces(Them, Pawn)))
      newRecord.enPassantSquare = passed;
    if (isPromotion(m)) changePieceType(Us, Pawn, promotionTypeOf(m), to);
  }

  // 4. Checkers, only when the move checks.
  if (moveGivesCheck) newRecord.checkers = checkersAfter<Us>(m, pt, context);
}

template <Color Us>
void Position::doCastling(Square kingFrom, Square rookFrom, Key key) {
  constexpr Color Them = ~Us;
  UndoInfo& st = *current;

  // 1. Castling is stored as the king taking its own rook; the real destinations depend only
  //    on the side castled to.
  const CastlingSide side = castlingSideOf(kingFrom, rookFrom);
  const Square kingTo = castlingKingTo(Us, side);
  const Square rookTo = castlingRookTo(Us, side);
  const Piece king = makePiece(Us, King);
  const Piece rook = makePiece(Us, Rook);

  // 2. Both pieces move in the three placement forms.
  moveCastlingPieces(Us, kingFrom, rookFrom, kingTo, rookTo);

  // 3. Score, keys and rights: the king's square holds both rights of our side.
  st.capturedPieceType = NoPieceType;
  st.placementScore += PieceSquareScore[king][kingTo] - PieceSquareScore[king][kingFrom]
                     + PieceSquareScore[rook][rookTo] - PieceSquareScore[rook][rookFrom];
  key ^= PieceSquareKey[Us][King][kingFrom] ^ PieceSquareKey[Us][King][kingTo]
       ^ PieceSquareKey[Us][Rook][rookFrom] ^ PieceSquareKey[Us][Rook][rookTo];
  if (st.enPassantSquare != NoSquare) {
    key ^= EnPassantKey[fileOf(st.enPassantSquare)];
    st.enPassantSquare = NoSquare;
  }
  const int lost = st.castlingRights & castlingLossMask[kingFrom];
  key ^= CastlingKey[lost];
  st.castlingRights &= ~lost;

  // 4. Checkers are always computed here: a castling rook checks often enough, and the
  //    context's check squares know nothing of two pieces moving at once.
  st.positionKey = key;
  st.checkers = attackersOf(kingSquare(Them)) & pieces(Us);
  toMove = Them;
}

void Position::moveCastlingPieces(Color us, Square kingFrom, Square rookFrom, Square kingTo,
                                  Square rookTo) {
  // 1. Bitboards by XOR, so squares that are both an origin and a destination (Chess960)
  //    come out right.
  const Bitboard kingBits = SquareBit[kingFrom] ^ SquareBit[kingTo];
  const Bitboard rookBits = SquareBit[rookFrom] ^ SquareBit[rookTo];
  piecesByType[King] ^= kingBits;
  piecesByType[Rook] ^= rookBits;
  piecesByType[NoPieceType] ^= kingBits ^ rookBits;
  piecesByColor[us] ^= kingBits ^ rookBits;

  // 2. Squares and list slots: both origins are read before either destination is written.
  const int kingSlot = listIndex[kingFrom];
  const int rookSlot = listIndex[rookFrom];
  squares[kingFrom] = squares[rookFrom] = NoPiece;
  squares[kingTo] = makePiece(us, King);
  squares[rookTo] = makePiece(us, Rook);
  pieceSquares[us][King][kingSlot] = kingTo;
  pieceSquares[us][Rook][rookSlot] = rookTo;
  listIndex[kingTo] = kingSlot;
  listIndex[rookTo] = rookSlot;
}

template <Color Us>
void Position::undoMove(Move m) {
  constexpr Color Them = ~Us;
  toMove = Us;

  const Square from = originOf(m);
  const Square to = destinationOf(m);

  // 1. Castling: the pieces go back from the castled squares to their origins.
  if (isCastling(m)) {
    const CastlingSide side = castlingSideOf(from, to);
    moveCastlingPieces(Us, castlingKingTo(Us, side), castlingRookTo(Us, side), from, to);
    current = current->prior;
    return;
  }

  // 2. A promoted piece turns back into the pawn, which rejoins the end of the pawn list.
  if (isPromotion(m)) changePieceType(Us, promotionTypeOf(m), Pawn, to);

  // 3. The mover goes back to its origin.
  movePiece(Us, typeOf(squares[to]), to, from);

  // 4. The victim returns, at the end of its list.
  if (const PieceType captured = current->capturedPieceType; captured) {
    const Square capturedSquare = isEnPassant(m) ? to - pawnPush(Us) : to;
    const Bitboard bit = SquareBit[capturedSquare];
    piecesByType[NoPieceType] |= bit;
    piecesByType[captured] |= bit;
    piecesByColor[Them] |= bit;
    squares[capturedSquare] = makePiece(Them, captured);
    appendToList(Them, captured, capturedSquare);
  }

  // 5. Keys, counters, material and scores come back with the earlier record.
  current = current->prior;
}

void Position::makeNullMove(NullMoveBackup& backup) {
  UndoInfo& st = *current;
  backup.positionKey = st.positionKey;
  backup.enPassantSquare = st.enPassantSquare;
  backup.fiftyMoveCounter = st.fiftyMoveCounter;
  backup.pliesSinceNull = st.pliesSinceNull;

  toMove = ~toMove;
  if (st.enPassantSquare != NoSquare) st.positionKey ^= EnPassantKey[fileOf(st.enPassantSquare)];
  st.positionKey ^= SideKey;
  ++st.fiftyMoveCounter;
  st.enPassantSquare = NoSquare;
  // Repetitions cannot reach back across a null move.
  st.pliesSinceNull = 0;
}

void Position::unmakeNullMove(const NullMoveBackup& backup) {
  UndoInfo& st = *current;
  st.positionKey = backup.positionKey;
  st.enPassantSquare = backup.enPassantSquare;
  st.fiftyMoveCounter = backup.fiftyMoveCounter;
  st.pliesSinceNull = backup.pliesSinceNull;
  toMove = ~toMove;
}
