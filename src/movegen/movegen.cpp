// Move generation. Pawns move a whole set at a time by shifting the pawn bitboard; pieces are
// visited in piece-list order and their targets written from the lowest square up. The side
// and the kind are template parameters, so each of the twelve generators is straight-line code
// with the choices made at compile time.

#include "movegen/movegen.h"

#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Board geometry seen from the mover's side

template <Color Us>
struct PawnGeometry {
  static constexpr Color Them = Us == White ? Black : White;
  static constexpr int Forward = Us == White ? 8 : -8;
  // The first capture direction leans toward file h for White and file a for Black.
  static constexpr int FirstCapture = Us == White ? 9 : -9;
  static constexpr int SecondCapture = Us == White ? 7 : -7;
  static constexpr Bitboard ThirdRank = RankMask[relativeRank(Us, Rank3)];
  static constexpr Bitboard SeventhRank = RankMask[relativeRank(Us, Rank7)];
};

// ---------------------------------------------------------------------------------------------
// Writing moves

inline ScoredMove* writeMoves(ScoredMove* list, Square from, Bitboard targets) {
  while (targets) (list++)->move = makeMove(from, popLowest(targets));
  return list;
}

// Moves of a pawn set that all took the same step: the origin is the target minus the step.
template <int Step>
inline ScoredMove* writePawnMoves(ScoredMove* list, Bitboard targets) {
  while (targets) {
    const Square to = popLowest(targets);
    (list++)->move = makeMove(to - Step, to);
  }
  return list;
}

// Promotions onto a set of targets, queen first. Captures take the queen alone, quiet moves the
// three under-promotions, the full lists all four; quiet checks take only a knight that attacks
// the enemy king (the only kind that needs its square).
template <GenerationKind Kind, int Step>
inline ScoredMove* writePromotions(ScoredMove* list, Bitboard targets, Square enemyKing) {
  while (targets) {
    const Square to = popLowest(targets);
    const Square from = to - Step;
    if constexpr (Kind == GenCaptures || Kind == GenEvasions || Kind == GenNonEvasions)
      (list++)->move = makePromotionMove(from, to, Queen);
    if constexpr (Kind == GenQuiets || Kind == GenEvasions || Kind == GenNonEvasions) {
      (list++)->move = makePromotionMove(from, to, Rook);
      (list++)->move = makePromotionMove(from, to, Bishop);
      (list++)->move = makePromotionMove(from, to, Knight);
    }
    if constexpr (Kind == GenQuietChecks) {
      if (StepAttacks[WhiteKnight][to] & SquareBit[enemyKing])
        (list++)->move = makePromotionMove(from, to, Knight);
    }
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Pawns, for every kind but quiet checks. `target` restricts the destinations of evasions to
// the checker and the squares between it and the king; the other kinds pass every square.
//
// Order: pushes and double pushes (not for captures), then promotions by the first capture
// direction, the second and the push (each target as its promotion pieces), then ordinary
// captures in the two directions and en passant (not for quiet moves).

template <Color Us, GenerationKind Kind>
ScoredMove* generatePawnMoves(const Position& position, ScoredMove* list, Bitboard target) {
  using G = PawnGeometry<Us>;
  const Bitboard pawns = position.pieces(Us, Pawn);
  const Bitboard promoting = pawns & G::SeventhRank;
  const Bitboard ordinary = pawns & ~G::SeventhRank;
  const Bitboard empty = ~position.pieces();
  const Bitboard enemies =
      Kind == GenEvasions ? position.pieces(G::Them) & target : position.pieces(G::Them);
  const Bitboard pushTargets = Kind == GenEvasions ? empty & target : empty;

  // 1. Single and double pushes. The double push starts from the squares a single push
  //    reached on the third rank, so both squares it crosses are known to be empty.
  if constexpr (Kind != GenCaptures) {
    const Bitboard single = shift<G::Forward>(ordinary) & empty;
    const Bitboard twice = shift<G::Forward>(single & G::ThirdRank) & pushTargets;
    list = writePawnMoves<G::Forward>(list, single & pushTargets);
    list = writePawnMoves<2 * G::Forward>(list, twice);
  }

  // 2. Promotions: captures in both directions, then the push.
  if (promoting) {
    list = writePromotions<Kind, G::FirstCapture>(
        list, shift<G::FirstCapture>(promoting) & enemies, NoSquare);
    list = writePromotions<Kind, G::SecondCapture>(
        list, shift<G::SecondCapture>(promoting) & enemies, NoSquare);
    list = writePromotions<Kind, G::Forward>(
        list, shift<G::Forward>(promoting) & pushTargets, NoSquare);
  }

  // 3. Ordinary captures, then en passant.
  if constexpr (Kind != GenQuiets) {
    list = writePawnMoves<G::FirstCapture>(list, shift<G::FirstCapture>(ordinary) & enemies);
    list = writePawnMoves<G::SecondCapture>(list, shift<G::SecondCapture>(ordinary) & enemies);

    const Square enPassant = position.enPassantSquare();
    if (enPassant != NoSquare) {
      // In check the capture must take the checker (the pawn that just stepped twice) or
      // land between a slider and our king. The second never happens in a game, since the
      // slider would have been giving check before the pawn moved, but a set-up position can
      // have it and then the capture is the answer.
      if (Kind == GenEvasions &&
          !(target & (SquareBit[enPassant - G::Forward] | SquareBit[enPassant])))
        return list;
      Bitboard capturers = ordinary & StepAttacks[makePiece(G::Them, Pawn)][enPassant];
      while (capturers) (list++)->move = makeEnPassantMove(popLowest(capturers), enPassant);
    }
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Knights, bishops, rooks and queens

template <PieceType Type>
inline Bitboard attacksFrom(Square from, Bitboard occupancy) {
  if constexpr (Type == Knight) return StepAttacks[WhiteKnight][from];
  else if constexpr (Type == Bishop) return bishopAttacks(from, occupancy);
  else if constexpr (Type == Rook) return rookAttacks(from, occupancy);
  else return queenAttacks(from, occupancy);
}

template <Color Us, PieceType Type>
inline ScoredMove* generatePieceMoves(const Position& position, ScoredMove* list,
                                      Bitboard target) {
  const Bitboard occupancy = position.pieces();
  for (const Square* s = position.pieceList(Us, Type); *s != NoSquare; ++s)
    list = writeMoves(list, *s, attacksFrom<Type>(*s, occupancy) & target);
  return list;
}

// Direct checks by a piece that is not a discovery candidate: quiet moves onto the squares
// from which that type attacks the enemy king. A slider whose empty-board lines miss those
// squares altogether is passed over without a lookup.
template <Color Us, PieceType Type>
inline ScoredMove* generateDirectChecks(const Position& position, ScoredMove* list,
                                        const CheckContext& context) {
  const Bitboard occupancy = position.pieces();
  const Bitboard target = ~occupancy & context.checkSquares[Type];
  for (const Square* s = position.pieceList(Us, Type); *s != NoSquare; ++s) {
    const Square from = *s;
    if (context.discoveryCandidates & SquareBit[from]) continue;
    if (Type != Knight && !(EmptyBoardAttacks[Type][from] & target)) continue;
    list = writeMoves(list, from, attacksFrom<Type>(from, occupancy) & target);
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Castling

// The king goes to the g- or c-file and must not pass through or land on an attacked square;
// it is not in check here, so its origin needs no test. Stored as the king taking its rook.
template <Color Us, CastlingSide Side, bool OnlyChecks>
ScoredMove* generateCastling(const Position& position, ScoredMove* list) {
  constexpr Color Them = Us == White ? Black : White;
  if (!position.canCastle(Us, Side) || (position.castlingPath(Us, Side) & position.pieces()))
    return list;

  const Square kingFrom = position.kingSquare(Us);
  const Square rookFrom = position.castlingRookSquare(Us, Side);
  const Square kingTo = castlingKingTo(Us, Side);
  const Bitboard enemies = position.pieces(Them);
  const int towardOrigin = kingTo > kingFrom ? -1 : 1;

  for (Square s = kingTo; s != kingFrom; s += towardOrigin)
    if (position.attackersOf(s) & enemies) return list;

  // A castling rook off its corner may shield the destination from an enemy rook or queen
  // further along the back rank; once it moves the king would stand in check. Chess960 has
  // such rooks, and so may a standard set-up whose FEN grants a right to an inner rook; a
  // corner rook has nothing behind it, so the test changes nothing in ordinary chess.
  if (position.attackersOf(kingTo, position.pieces() ^ SquareBit[rookFrom]) & enemies)
    return list;

  const Move castling = makeCastlingMove(kingFrom, rookFrom);
  if constexpr (OnlyChecks) {
    if (!position.givesCheck(castling, CheckContext(position))) return list;
  }
  (list++)->move = castling;
  return list;
}

template <Color Us, bool OnlyChecks>
inline ScoredMove* generateAllCastling(const Position& position, ScoredMove* list) {
  if (position.canCastle(Us)) {
    list = generateCastling<Us, KingSide, OnlyChecks>(position, list);
    list = generateCastling<Us, QueenSide, OnlyChecks>(position, list);
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// The kinds

// Captures, quiet moves and everything when not in check. The king's moves come last but for
// castling; where they begin is reported to the legal filter, which tests only those.
template <Color Us, GenerationKind Kind>
ScoredMove* generateOrdinary(const Position& position, ScoredMove* list,
                             ScoredMove** kingMoves = nullptr) {
  constexpr Color Them = Us == White ? Black : White;
  const Bitboard target = Kind == GenCaptures ? position.pieces(Them)
                        : Kind == GenQuiets   ? ~position.pieces()
                                              : ~position.pieces(Us);

  list = generatePawnMoves<Us, Kind>(position, list, ~Bitboard(0));
  list = generatePieceMoves<Us, Knight>(position, list, target);
  list = generatePieceMoves<Us, Bishop>(position, list, target);
  list = generatePieceMoves<Us, Rook>(position, list, target);
  list = generatePieceMoves<Us, Queen>(position, list, target);
  if (kingMoves) *kingMoves = list;
  const Square king = position.kingSquare(Us);
  list = writeMoves(list, king, StepAttacks[WhiteKing][king] & target);
  if constexpr (Kind != GenCaptures) list = generateAllCastling<Us, false>(position, list);
  return list;
}

template <Color Us>
ScoredMove* generateEvasions(const Position& position, ScoredMove* list) {
  const Bitboard checkers = position.checkers();
  if (!checkers) return list;
  const Square king = position.kingSquare(Us);

  // 1. Squares a checking slider controls through the king: stepping back along the line of
  //    the check is no escape. An adjacent queen is looked at more closely, because only its
  //    real lines tell which of the king's neighbours it reaches past other pieces.
  Bitboard sliderLines = 0;
  Square checker = NoSquare;
  int checkerCount = 0;
  for (Bitboard b = checkers; b;) {
    checker = popLowest(b);
    ++checkerCount;
    switch (typeOf(position.pieceOn(checker))) {
      case Bishop: sliderLines |= EmptyBoardAttacks[Bishop][checker]; break;
      case Rook: sliderLines |= EmptyBoardAttacks[Rook][checker]; break;
      case Queen:
        if (!Between[checker][king] && (EmptyBoardAttacks[Bishop][checker] & SquareBit[king]))
          sliderLines |=
              EmptyBoardAttacks[Bishop][checker] | rookAttacks(checker, position.pieces());
        else
          sliderLines |= EmptyBoardAttacks[Queen][checker];
        break;
      default: break;
    }
  }

  // 2. King steps; squares attacked by pieces other than the sliders are left to the
  //    legality test.
  list = writeMoves(list, king,
                    StepAttacks[WhiteKing][king] & ~position.pieces(Us) & ~sliderLines);

  // 3. Against a double check only the king can move.
  if (checkerCount > 1) return list;

  // 4. Capture the checker or step in between.
  const Bitboard target = Between[checker][king] | checkers;
  list = generatePawnMoves<Us, GenEvasions>(position, list, target);
  list = generatePieceMoves<Us, Knight>(position, list, target);
  list = generatePieceMoves<Us, Bishop>(position, list, target);
  list = generatePieceMoves<Us, Rook>(position, list, target);
  return generatePieceMoves<Us, Queen>(position, list, target);
}

template <Color Us>
ScoredMove* generateQuietChecks(const Position& position, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  const CheckContext context(position);
  const Bitboard occupancy = position.pieces();
  const Bitboard empty = ~occupancy;

  // 1. A piece in front of one of our sliders checks by moving off the line, and a knight or
  //    slider cannot move without leaving it or attacking the king itself. A king that moves
  //    along one of the enemy king's lines might stay on the line it blocks, so those squares
  //    are left out.
  Bitboard candidates = context.discoveryCandidates & ~position.pieces(Pawn);
  while (candidates) {
    const Square from = popLowest(candidates);
    const Piece piece = position.pieceOn(from);
    Bitboard targets = pieceAttacks(piece, from, occupancy) & empty;
    if (typeOf(piece) == King) targets &= ~EmptyBoardAttacks[Queen][context.enemyKing];
    list = writeMoves(list, from, targets);
  }

  // 2. Pawn pushes that check directly, plus pushes of blocking pawns that leave the line. A
  //    blocking pawn on the enemy king's file blocks that file and stays on it when it moves.
  const Bitboard pawns = position.pieces(Us, Pawn);
  const Bitboard ordinary = pawns & ~G::SeventhRank;
  const Bitboard promoting = pawns & G::SeventhRank;
  const Bitboard single = shift<G::Forward>(ordinary) & empty;
  const Bitboard twice = shift<G::Forward>(single & G::ThirdRank) & empty;
  Bitboard singleChecks = single & context.checkSquares[Pawn];
  Bitboard doubleChecks = twice & context.checkSquares[Pawn];
  const Bitboard blockingPawns = ordinary & context.discoveryCandidates;
  if (blockingPawns) {
    const Bitboard offLine =
        shift<G::Forward>(blockingPawns) & empty & ~FileMask[fileOf(context.enemyKing)];
    singleChecks |= offLine;
    doubleChecks |= shift<G::Forward>(offLine & G::ThirdRank) & empty;
  }
  list = writePawnMoves<G::Forward>(list, singleChecks);
  list = writePawnMoves<2 * G::Forward>(list, doubleChecks);

  if (promoting) {
    const Bitboard enemies = position.pieces(G::Them);
    list = writePromotions<GenQuietChecks, G::FirstCapture>(
        list, shift<G::FirstCapture>(promoting) & enemies, context.enemyKing);
    list = writePromotions<GenQuietChecks, G::SecondCapture>(
        list, shift<G::SecondCapture>(promoting) & enemies, context.enemyKing);
    list = writePromotions<GenQuietChecks, G::Forward>(
        list, shift<G::Forward>(promoting) & empty, context.enemyKing);
  }

  // 3. Direct checks by the pieces that are not candidates.
  list = generateDirectChecks<Us, Knight>(position, list, context);
  list = generateDirectChecks<Us, Bishop>(position, list, context);
  list = generateDirectChecks<Us, Rook>(position, list, context);
  list = generateDirectChecks<Us, Queen>(position, list, context);

  // 4. Castling that checks with the rook.
  return generateAllCastling<Us, true>(position, list);
}

// Pseudo-legal moves filtered in place: a move that fails is replaced by the last one, which is
// tested next. Only moves of pinned pieces, of the king and en passant can expose our king
// (evasions already answer the check), so the others pass without a test, and when those are
// all the king's the scan starts where the king's moves do.
template <Color Us>
ScoredMove* generateLegal(const Position& position, ScoredMove* list) {
  const Bitboard pinned = position.pinnedPieces();
  const Square king = position.kingSquare(Us);
  ScoredMove* cur = list;
  ScoredMove* last;
  if (position.inCheck()) {
    last = generateEvasions<Us>(position, list);
  } else {
    ScoredMove* kingMoves;
    last = generateOrdinary<Us, GenNonEvasions>(position, list, &kingMoves);
    if (!pinned && position.enPassantSquare() == NoSquare) cur = kingMoves;
  }

  while (cur != last) {
    const Move m = cur->move;
    const Square from = originOf(m);
    const bool exposed = (pinned & SquareBit[from]) || from == king || isEnPassant(m);
    if (exposed && !position.isLegal(m, pinned))
      *cur = *--last;
    else
      ++cur;
  }
  return last;
}

template <Color Us, GenerationKind Kind>
ScoredMove* generateFor(const Position& position, ScoredMove* list) {
  if constexpr (Kind == GenEvasions) return generateEvasions<Us>(position, list);
  else if constexpr (Kind == GenQuietChecks) return generateQuietChecks<Us>(position, list);
  else if constexpr (Kind == GenLegal) return generateLegal<Us>(position, list);
  else return generateOrdinary<Us, Kind>(position, list);
}

template <GenerationKind Kind>
ScoredMove* generateUnbounded(const Position& position, ScoredMove* list) {
  return position.sideToMove() == White ? generateFor<White, Kind>(position, list)
                                        : generateFor<Black, Kind>(position, list);
}

// ---------------------------------------------------------------------------------------------
// Counting legal moves without writing them

// Moves of a set of pawns whose destinations must lie in `allowed`; each promotion counts as
// four moves. En passant is left to the caller.
template <Color Us>
inline int countPawnMoves(Bitboard pawns, Bitboard empty, Bitboard enemies, Bitboard allowed) {
  using G = PawnGeometry<Us>;
  const Bitboard promoting = pawns & G::SeventhRank;
  const Bitboard ordinary = pawns & ~G::SeventhRank;
  const Bitboard single = shift<G::Forward>(ordinary) & empty;
  const Bitboard twice = shift<G::Forward>(single & G::ThirdRank) & empty;
  int count = popCount(single & allowed) + popCount(twice & allowed)
            + popCount(shift<G::FirstCapture>(ordinary) & enemies & allowed)
            + popCount(shift<G::SecondCapture>(ordinary) & enemies & allowed);
  if (promoting)
    count += 4 * (popCount(shift<G::Forward>(promoting) & empty & allowed)
                + popCount(shift<G::FirstCapture>(promoting) & enemies & allowed)
                + popCount(shift<G::SecondCapture>(promoting) & enemies & allowed));
  return count;
}

// A pinned piece may only move along the line through our king, which on an empty board is
// what the two squares' lines of that kind have in common.
inline Bitboard pinLine(Square king, Square pinned) {
  const PieceType line = (EmptyBoardAttacks[Rook][king] & SquareBit[pinned]) ? Rook : Bishop;
  return EmptyBoardAttacks[line][king] & EmptyBoardAttacks[line][pinned];
}

template <Color Us, PieceType Type>
inline int countPieceMoves(const Position& position, Bitboard target, Bitboard pinned,
                           Square king) {
  const Bitboard occupancy = position.pieces();
  int count = 0;
  for (const Square* s = position.pieceList(Us, Type); *s != NoSquare; ++s) {
    Bitboard targets = attacksFrom<Type>(*s, occupancy) & target;
    if (pinned & SquareBit[*s]) targets &= pinLine(king, *s);
    count += popCount(targets);
  }
  return count;
}

// The same number as the legal list's size, found by population counts where the list would
// write move after move. Only king steps and en passant are tested one by one, as the legal
// filter tests them.
template <Color Us>
int countLegal(const Position& position) {
  constexpr Color Them = Us == White ? Black : White;
  const Bitboard checkers = position.checkers();
  const Square king = position.kingSquare(Us);
  const Bitboard enemies = position.pieces(Them);
  const Bitboard kingSteps = StepAttacks[WhiteKing][king] & ~position.pieces(Us);
  int count = 0;

  // 1. King steps onto squares no enemy attacks. In check the king is taken off the board
  //    first: a checking slider's line goes on through the square the king leaves.
  if (!checkers) {
    for (Bitboard b = kingSteps; b;) count += !(position.attackersOf(popLowest(b)) & enemies);
    if (position.canCastle(Us)) {
      ScoredMove castlings[2];
      count += int(generateAllCastling<Us, false>(position, castlings) - castlings);
    }
  } else {
    const Bitboard withoutKing = position.pieces() ^ SquareBit[king];
    for (Bitboard b = kingSteps; b;)
      count += !(position.attackersOf(popLowest(b), withoutKing) & enemies);
    // Against a double check only the king can move.
    if (moreThanOne(checkers)) return count;
  }

  // 2. Every other move must land off our own pieces; in check, on the checker or between it
  //    and our king. A pinned piece moves only along its pin, which is also how it may take a
  //    checker standing on that line.
  const Bitboard target =
      checkers ? Between[lowestSquare(checkers)][king] | checkers : ~position.pieces(Us);
  const Bitboard pinned = position.pinnedPieces();
  const Bitboard empty = ~position.pieces();

  // Pawns: the free ones as one set, each pinned one along its line. En passant in check
  //    must take the checker or block on the en-passant square, as the generator has it.
  const Bitboard pawns = position.pieces(Us, Pawn);
  count += countPawnMoves<Us>(pawns & ~pinned, empty, enemies, target);
  for (Bitboard b = pawns & pinned; b;) {
    const Square s = popLowest(b);
    count += countPawnMoves<Us>(SquareBit[s], empty, enemies, target & pinLine(king, s));
  }
  const Square enPassant = position.enPassantSquare();
  if (enPassant != NoSquare &&
      (!checkers || (target & (SquareBit[enPassant - pawnPush(Us)] | SquareBit[enPassant])))) {
    Bitboard capturers =
        pawns & ~PawnGeometry<Us>::SeventhRank & StepAttacks[makePiece(Them, Pawn)][enPassant];
    while (capturers)
      count += position.isLegal(makeEnPassantMove(popLowest(capturers), enPassant), pinned);
  }

  count += countPieceMoves<Us, Knight>(position, target, pinned, king);
  count += countPieceMoves<Us, Bishop>(position, target, pinned, king);
  count += countPieceMoves<Us, Rook>(position, target, pinned, king);
  count += countPieceMoves<Us, Queen>(position, target, pinned, king);
  return count;
}

// ---------------------------------------------------------------------------------------------
// Capacity

// An upper bound on the moves any kind can write for the side to move: each piece's most
// moves on an open board (a queen 27, a rook 14, a bishop 13, a knight 8, the king 8 and two
// castlings, a pawn 4, and a pawn about to promote three targets with four pieces each).
int moveBound(const Position& position) {
  const Color us = position.sideToMove();
  const Bitboard pawns = position.pieces(us, Pawn);
  const Bitboard promoting = pawns & RankMask[relativeRank(us, Rank7)];
  return 27 * popCount(position.pieces(us, Queen)) + 14 * popCount(position.pieces(us, Rook))
       + 13 * popCount(position.pieces(us, Bishop)) + 8 * popCount(position.pieces(us, Knight))
       + 12 * popCount(promoting) + 4 * popCount(pawns & ~promoting) + 10;
}

// No side holds more than a piece list's capacity of one type, and only eight pawns can stand
// on the rank before promotion, so the bound never exceeds this.
constexpr int WorstCaseMoves =
    Position::PieceListCapacity * (27 + 14 + 13 + 8 + 4) + 8 * (12 - 4) + 10;

// Positions set up with heaps of promoted pieces can have more moves than a list holds. They
// are generated into a scratch array that is large enough for anything, and the first
// MaxMoves are kept: such a position is searched without some of its moves, but nothing is
// written past the caller's array.
template <GenerationKind Kind>
[[gnu::noinline]] ScoredMove* generateCapped(const Position& position, ScoredMove* list) {
  ScoredMove scratch[WorstCaseMoves];
  const ScoredMove* last = generateUnbounded<Kind>(position, scratch);
  const int count = std::min(int(last - scratch), MaxMoves);
  return std::copy(scratch, scratch + count, list);
}

}  // namespace

template <GenerationKind Kind>
ScoredMove* generateMoves(const Position& position, ScoredMove* moves) {
  if (moveBound(position) > MaxMoves) [[unlikely]]
    return generateCapped<Kind>(position, moves);
  return generateUnbounded<Kind>(position, moves);
}

template ScoredMove* generateMoves<GenCaptures>(const Position&, ScoredMove*);
template ScoredMove* generateMoves<GenQuiets>(const Position&, ScoredMove*);
template ScoredMove* generateMoves<GenQuietChecks>(const Position&, ScoredMove*);
template ScoredMove* generateMoves<GenEvasions>(const Position&, ScoredMove*);
template ScoredMove* generateMoves<GenNonEvasions>(const Position&, ScoredMove*);
template ScoredMove* generateMoves<GenLegal>(const Position&, ScoredMove*);

int legalMoveCount(const Position& position) {
  return position.sideToMove() == White ? countLegal<White>(position) : countLegal<Black>(position);
}

uint64_t perft(Position& position, Depth depth) {
  if (depth < OnePly) return 1;

  // The last ply is counted, not played: the number of legal moves is the number of leaves.
  if (depth == OnePly) return uint64_t(legalMoveCount(position));

  const MoveList moves(position);

  const CheckContext context(position);
  UndoInfo record;
  uint64_t leaves = 0;
  for (const ScoredMove& entry : moves) {
    position.makeBoardMove(entry.move, record, context, position.givesCheck(entry.move, context));
    leaves += perft(position, depth - OnePly);
    position.unmakeMove(entry.move);
  }
  return leaves;
}
