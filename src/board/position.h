// The board the engine reasons about: placement in three redundant forms (a square array,
// bitboards and piece lists), the side to move, the castling set-up, and a pointer to the
// record of the present position. Records chain back through `prior` to the one embedded in
// the position, so the search can look back through earlier positions for repetitions.
//
// Every operation that takes a move expects it to be legal in the position (or pseudo-legal
// where stated); nothing but setFromFen and isPseudoLegal checks its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/types.h"


// The standard start position.
inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The per-ply record: what a move changes and cannot be recomputed cheaply. The first eight
// fields are copied forward when a move is made; the last four are set afresh.
struct UndoInfo {
  Key pawnsKey;
  Key materialSignature;
  Value nonPawnMaterial[2];  // middle-game value of each colour's knights, bishops, rooks, queens
  int castlingRights;
  int fiftyMoveCounter;      // half-moves since the last capture or pawn move
  int pliesSinceNull;        // half-moves since the last null move or since set-up
  Score placementScore;      // sum of PieceSquareScore over all pieces
  Square enPassantSquare;    // only set when an enemy pawn can actually capture there

  Key positionKey;
  Bitboard checkers;         // pieces giving check to the side to move
  PieceType capturedPieceType;
  UndoInfo* prior;
};

// What a null move changes, so that it can be taken back without a record of its own.
struct NullMoveBackup {
  Key positionKey;
  Square enPassantSquare;
  int fiftyMoveCounter;
  int pliesSinceNull;
};

// Outcome of setFromFen: a text that cannot be searched is refused with a short reason.
struct FenStatus {
  bool ok = true;
  std::string reason;

  explicit operator bool() const { return ok; }
};

class Position;

// Everything givesCheck and makeMove need to know about checks, computed once per position for
// the side to move before any of its moves is tried.
struct CheckContext {
  explicit CheckContext(const Position& position);

  Bitboard discoveryCandidates;  // our pieces that alone block a line from our slider to their king
  Bitboard pinned;               // our pieces that alone block a line from their slider to our king
  Bitboard checkSquares[8];      // by piece type: squares from which that piece would give check
  Square enemyKing;
};

class Position {
 public:
  // Piece lists hold 16 slots, and the slot after the last piece always holds NoSquare, so no
  // side may ever have more than this many pieces of one kind (promotions included).
  static constexpr int PieceListCapacity = 15;

  Position() { clear(); }
  // A copy looks back through the source's earlier records but owns its present one.
  Position(const Position& other) { *this = other; }
  Position& operator=(const Position& other);

  // ---- Set-up and text -------------------------------------------------------------------

  void clear();
  // Replaces the whole position. A text that cannot be searched (see FenStatus) leaves the
  // position exactly as it was.
  FenStatus setFromFen(const std::string& fen, bool chess960 = false);
  // The FEN of the position as it stands, its full-move number that of fullMoveNumber().
  std::string toFen() const;
  // Swaps the colours and turns the board upside down. The twin keeps the full-move number,
  // so that its FEN is the mirrored text of the FEN before (but for the fifty-move count,
  // which starts again), and the game goes on from the ply that FEN reads as.
  void mirror();

  // ---- Placement ---------------------------------------------------------------------------

  Bitboard pieces() const { return piecesByType[NoPieceType]; }
  Bitboard pieces(Color c) const { return piecesByColor[c]; }
  Bitboard pieces(PieceType t) const { return piecesByType[t]; }
  Bitboard pieces(PieceType t1, PieceType t2) const { return piecesByType[t1] | piecesByType[t2]; }
  Bitboard pieces(Color c, PieceType t) const { return piecesByColor[c] & piecesByType[t]; }
  Bitboard pieces(Color c, PieceType t1, PieceType t2) const {
    return piecesByColor[c] & (piecesByType[t1] | piecesByType[t2]);
  }
  Piece pieceOn(Square s) const { return squares[s]; }
  bool isEmpty(Square s) const { return squares[s] == NoPiece; }
  Piece movedPiece(Move m) const { return squares[originOf(m)]; }
  Square kingSquare(Color c) const { return pieceSquares[c][King][0]; }
  int pieceCount(Color c, PieceType t) const { return pieceCounts[c][t]; }
  // The squares of a colour's pieces of one type, ended by NoSquare.
  const Square* pieceList(Color c, PieceType t) const { return pieceSquares[c][t]; }

  // ---- Castling ----------------------------------------------------------------------------

  int castlingRights() const { return current->castlingRights; }
  bool canCastle(Color c) const { return (current->castlingRights & (3 << (2 * c))) != 0; }
  bool canCastle(Color c, CastlingSide side) const {
    return (current->castlingRights & castlingRight(c, side)) != 0;
  }
  // Origin of the rook and the squares that must be empty, for a right that is held.
  Square castlingRookSquare(Color c, CastlingSide side) const {
    return castlingRookSquares[2 * c + side];
  }
  Bitboard castlingPath(Color c, CastlingSide side) const { return castlingPaths[2 * c + side]; }

  // ---- State of the present position --------------------------------------------------------

  Color sideToMove() const { return toMove; }
  Square enPassantSquare() const { return current->enPassantSquare; }
  Key positionKey() const { return current->positionKey; }
  Key pawnsKey() const { return current->pawnsKey; }
  Key materialSignature() const { return current->materialSignature; }
  Bitboard checkers() const { return current->checkers; }
  bool inCheck() const { return current->checkers != 0; }
  PieceType capturedPieceType() const { return current->capturedPieceType; }
  Value nonPawnMaterial(Color c) const { return current->nonPawnMaterial[c]; }
  Score placementScore() const { return current->placementScore; }
  int fiftyMoveCounter() const { return current->fiftyMoveCounter; }
  int pliesSinceNull() const { return current->pliesSinceNull; }
  // Half-moves of the game played before the set-up position.
  int startPly() const { return gameStartPly; }
  // The full-move number: the set-up position's, counted on through the moves played since.
  // Those are the plies since set-up, which a null move would restart: exact everywhere but
  // beneath a null move inside the search, which prints no FEN.
  int fullMoveNumber() const {
    return (gameStartPly + pliesSinceNull() - (toMove == Black)) / 2 + 1;
  }
  bool isChess960() const { return chess960; }
  const UndoInfo* undoInfo() const { return current; }
  // Links the present record to `earlier` as the record before it (null: no history). A copy
  // that must not look back through its source's records is given copies of them this way.
  void relinkHistory(UndoInfo* earlier) { current->prior = earlier; }

  // ---- Attacks, pins and checks -------------------------------------------------------------

  // Pieces of both colours attacking a square; only the blockers come from the occupancy, so a
  // caller can look through pieces by taking them out of it.
  Bitboard attackersOf(Square s, Bitboard occupancy) const {
    return (StepAttacks[BlackPawn][s] & pieces(White, Pawn))
         | (StepAttacks[WhitePawn][s] & pieces(Black, Pawn))
         | (StepAttacks[WhiteKnight][s] & pieces(Knight))
         | (rookAttacks(s, occupancy) & pieces(Rook, Queen))
         | (bishopAttacks(s, occupancy) & pieces(Bishop, Queen))
         | (StepAttacks[WhiteKing][s] & pieces(King));
  }
  Bitboard attackersOf(Square s) const { return attackersOf(s, pieces()); }

  // The side to move's pieces pinned to its own king.
  Bitboard pinnedPieces() const { return lineBlockers(kingSquare(toMove), ~toMove, toMove); }
  // The side to move's pieces whose departure may uncover a check on the enemy king.
  Bitboard discoveryCandidates() const {
    return lineBlockers(kingSquare(~toMove), toMove, toMove);
  }

  // ---- Questions about a move ---------------------------------------------------------------

  // A move onto an enemy piece (castling takes an own rook and does not count) or en passant.
  bool isCapture(Move m) const {
    return isEnPassant(m) || (!isCastling(m) && !isEmpty(destinationOf(m)));
  }
  bool isCaptureOrPromotion(Move m) const { return isCapture(m) || isPromotion(m); }

  bool givesCheck(Move m, const CheckContext& context) const;
  // The key the position will have after a move, cheaply and before it is made, so that memory
  // indexed by it can be fetched early. Exact for ordinary moves and captures; castling, en
  // passant, promotions and double steps that open an en-passant capture come out near it.
  Key keyAfter(Move m) const;
  // For a pseudo-legal move of the side to move, with `pinned` = pinnedPieces().
  bool isLegal(Move m, Bitboard pinned) const;
  // For any move word, for instance from the transposition table or a killer slot. Pins are
  // not considered: isLegal follows.
  bool isPseudoLegal(Move m) const;
  // Whether the side to move has any legal move: every move word its pieces could play is put
  // to isPseudoLegal and isLegal. Slow; for the rare question whether a check is mate.
  bool hasLegalMove() const;
  // Static exchange evaluation of the capture sequence on the move's destination, in
  // middle-game values.
  Value exchangeValue(Move m) const;
  // Draw by insufficient material, the fifty-move rule or repetition.
  bool isDraw() const;

  // ---- Making moves ------------------------------------------------------------------------

  // The caller supplies the new record and keeps it alive until the move is unmade.
  void makeMove(Move m, UndoInfo& newRecord);
  // `moveGivesCheck` is givesCheck(m, context), which the caller usually has already.
  void makeMove(Move m, UndoInfo& newRecord, const CheckContext& context, bool moveGivesCheck);
  // A light make for counting move paths: the board, the castling rights, the en-passant
  // square and the checkers change as makeMove changes them, but neither keys, material nor
  // scores, and nothing is prefetched. Only move generation, legality tests and unmakeMove
  // may follow until the move is unmade.
  void makeBoardMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                     bool moveGivesCheck);
  // Takes back the last move made, which must be m.
  void unmakeMove(Move m);
  // Passes the turn; only when the side to move is not in check.
  void makeNullMove(NullMoveBackup& backup);
  void unmakeNullMove(const NullMoveBackup& backup);

  // ---- From-scratch computations (set-up, and the reference for the incremental forms) -------

  Key computeKey() const;
  Key computePawnKey() const;
  Key computeMaterialKey() const;
  Score computePlacementScore() const;
  Value computeNonPawnMaterial(Color c) const;
  Bitboard computeCheckers() const {
    return attackersOf(kingSquare(toMove)) & pieces(~toMove);
  }
  // Every redundant form agrees with the others and every incremental value with its
  // from-scratch computation.
  bool isConsistent() const;

  // Whether three squares lie on one line: one of them stands between the other two.
  static bool aligned(Square a, Square b, Square c) {
    return (Between[a][b] & SquareBit[c]) || (Between[a][c] & SquareBit[b])
        || (Between[b][c] & SquareBit[a]);
  }

 private:
  void placePiece(Piece piece, Square s);
  void addCastlingRight(Color c, Square rookSquare);
  void computeState();
  FenStatus parseFen(const std::string& fen, bool chess960);
  FenStatus validate() const;
  Bitboard lineBlockers(Square kingSq, Color sliderColor, Color blockerColor) const;

  template <Color Us> void doMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                                  bool moveGivesCheck);
  template <Color Us> void doCastling(Square kingFrom, Square rookFrom, Key key);
  template <Color Us> void doBoardMove(Move m, UndoInfo& newRecord, const CheckContext& context,
                                       bool moveGivesCheck);
  // The pieces of ours that check the enemy king after a non-castling move that gives check.
  template <Color Us> Bitboard checkersAfter(Move m, PieceType mover,
                                             const CheckContext& context) const;
  // Moves our king and rook together in the three placement forms; unmaking swaps the ends.
  void moveCastlingPieces(Color us, Square kingFrom, Square rookFrom, Square kingTo,
                          Square rookTo);
  template <Color Us> void undoMove(Move m);

  void removeFromList(Color c, PieceType t, Square s);
  void appendToList(Color c, PieceType t, Square s);
  // The board changes of a move, in the squares, both bitboard forms and the piece lists: a
  // piece moves to an empty square, leaves the board, or turns into another type in place (it
  // joins the end of its new type's list).
  void movePiece(Color c, PieceType t, Square from, Square to);
  void removePiece(Color c, PieceType t, Square s);
  void changePieceType(Color c, PieceType from, PieceType to, Square s);

  Piece squares[SquareCount];
  Bitboard piecesByType[8];
  Bitboard piecesByColor[2];
  int pieceCounts[2][8];
  Square pieceSquares[2][8][16];
  int listIndex[SquareCount];
  int castlingLossMask[SquareCount];
  Square castlingRookSquares[4];  // by right bit number: White king side, White queen side, ...
  Bitboard castlingPaths[4];
  UndoInfo rootUndo;
  int gameStartPly;
  Color toMove;
  UndoInfo* current;
  bool chess960;
};

inline CheckContext::CheckContext(const Position& position) {
  const Color them = ~position.sideToMove();
  const Bitboard occupancy = position.pieces();
  enemyKing = position.kingSquare(them);
  discoveryCandidates = position.discoveryCandidates();
  pinned = position.pinnedPieces();
  checkSquares[NoPieceType] = 0;
  checkSquares[Pawn] = StepAttacks[makePiece(them, Pawn)][enemyKing];
  checkSquares[Knight] = StepAttacks[WhiteKnight][enemyKing];
  checkSquares[Bishop] = bishopAttacks(enemyKing, occupancy);
  checkSquares[Rook] = rookAttacks(enemyKing, occupancy);
  checkSquares[Queen] = checkSquares[Bishop] | checkSquares[Rook];
  checkSquares[King] = 0;
  checkSquares[7] = 0;
}

inline Key Position::keyAfter(Move m) const {
  const Color us = toMove;
  const Square from = originOf(m);
  const Square to = destinationOf(m);
  const PieceType moved = typeOf(squares[from]);
  Key key = current->positionKey ^ SideKey ^ PieceSquareKey[us][moved][from]
          ^ PieceSquareKey[us][moved][to];
  if (const Piece victim = squares[to]; victim != NoPiece)
    key ^= PieceSquareKey[~us][typeOf(victim)][to];
  if (current->enPassantSquare != NoSquare) key ^= EnPassantKey[fileOf(current->enPassantSquare)];
  const int lostRights = current->castlingRights & (castlingLossMask[from] | castlingLossMask[to]);
  return key ^ CastlingKey[lostRights];
}

inline bool Position::isLegal(Move m, Bitboard pinned) const {
  const Color us = toMove;
  const Color them = ~us;
  const Square from = originOf(m);
  const Square to = destinationOf(m);
  const Square ourKing = kingSquare(us);

  // En passant takes two pawns off one rank at once, which no pin test sees: look along the
  // king's lines with the board as it will be.
  if (isEnPassant(m)) {
    const Square capturedSquare = to - pawnPush(us);
    const Bitboard occupancy = (pieces() ^ SquareBit[from] ^ SquareBit[capturedSquare])
                             | SquareBit[to];
    return !(rookAttacks(ourKing, occupancy) & pieces(them, Rook, Queen))
        && !(bishopAttacks(ourKing, occupancy) & pieces(them, Bishop, Queen));
  }

  // The generator has already checked every square a castling king crosses; any other king
  // move is legal when nothing attacks its destination.
  if (from == ourKing)
    return isCastling(m) || !(attackersOf(to) & pieces(them));

  // A pinned piece may only move along the line through our king.
  return !(pinned & SquareBit[from]) || aligned(from, to, ourKing);
}
