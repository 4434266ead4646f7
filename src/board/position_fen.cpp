// FEN input and output, and the colour-mirrored position.
//
// The reader is strict where a misread would move pieces or change the side to move: the
// placement must be eight ranks of eight squares in digits 1-8 and piece letters, and the side
// "w" or "b". It is lenient about the rest of the form (blanks before the placement and the
// side, a castling or en-passant field it cannot use and missing counters are passed over; a
// text of the placement alone has White to move), and strict again about substance: it refuses
// any text that would give a position the engine cannot search safely. A refused text leaves
// the position as it was.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/keys.h"
#include "board/position.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Hands out the characters of a text one by one; past its end there are none.
class CharacterReader {
 public:
  explicit CharacterReader(const std::string& text) : text(text) {}

  bool next(char& c) {
    if (position >= text.size()) return false;
    c = text[position++];
    return true;
  }

  void skipBlanks() {
    while (position < text.size() && isBlank(text[position])) ++position;
  }

  // Skips blanks and reads an optionally signed decimal integer. Values too large for any
  // counter are held at a bound, so later arithmetic on them cannot overflow.
  bool nextInteger(long long& value) {
    skipBlanks();
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+'))
      negative = text[position++] == '-';
    if (position >= text.size() || text[position] < '0' || text[position] > '9') return false;
    value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
      value = std::min(value * 10 + (text[position++] - '0'), CounterLimit);
    if (negative) value = -value;
    return true;
  }

  static constexpr long long CounterLimit = 1000000;

 private:
  const std::string& text;
  size_t position = 0;
};

// The squares a placement rank must account for.
constexpr int SquaresPerRank = 8;

// The largest magnitude either half of a packed Score can take.
constexpr int MaxScoreHalf = 32767;

// The piece a FEN letter stands for, or NoPiece.
Piece pieceFromLetter(char letter) {
  for (Piece p = WhitePawn; p <= BlackKing; ++p)
    if (PieceLetters[p] == letter && letter != ' ') return p;
  return NoPiece;
}

// Why a placement character was refused. The character is named only when it prints as
// itself, so that a refusal line never carries control bytes.
FenStatus refusedCharacter(char c) {
  const bool printable = c > ' ' && c <= '~';
  if (!printable) return {false, "the placement holds a character that is not a piece letter"};
  std::string quoted(3, '"');
  quoted[1] = c;
  if (c == '0' || c == '9') return {false, quoted + " is not a number of empty squares (1 to 8)"};
  return {false, quoted + " in the placement is not a piece letter"};
}

FenStatus refusedRank(int rank, bool tooLong) {
  return {false, "rank " + std::to_string(rank + 1) + " of the placement has "
                     + (tooLong ? "more" : "fewer") + " than eight squares"};
}

}  // namespace

FenStatus Position::setFromFen(const std::string& fen, bool isChess960) {
  // Parse into scratch space so that a refused text changes nothing here.
  Position parsed;
  FenStatus status = parsed.parseFen(fen, isChess960);
  if (status) *this = parsed;
  return status;
}

FenStatus Position::parseFen(const std::string& fen, bool isChess960) {
  clear();
  CharacterReader in(fen);
  char token;

  // 1. Placement, rank 8 first and each rank from file a: a digit 1-8 stands for that many
  //    empty squares, a letter for a piece, and "/" ends a rank. A rank of any other length,
  //    or any other number of ranks, is refused: read anyway, it would put the pieces that
  //    follow on squares the text does not mean.
  in.skipBlanks();
  int currentRank = Rank8, currentFile = FileA;
  bool placementRead = false;
  while (in.next(token) && !isBlank(token)) {
    placementRead = true;
    const bool rankComplete = currentFile == SquaresPerRank;
    if (token == '/') {
      if (!rankComplete) return refusedRank(currentRank, false);
      if (currentRank == Rank1) return {false, "the placement has more than eight ranks"};
      --currentRank;
      currentFile = FileA;
    } else if (token >= '1' && token <= '8') {
      currentFile += token - '0';
      if (currentFile > SquaresPerRank) return refusedRank(currentRank, true);
    } else if (Piece piece = pieceFromLetter(token); piece != NoPiece) {
      if (rankComplete) return refusedRank(currentRank, true);
      const Color c = colorOf(piece);
      const PieceType t = typeOf(piece);
      if (t == King && pieceCounts[c][King]) return {false, "a side has more than one king"};
      if (pieceCounts[c][t] >= PieceListCapacity) return {false, "too many pieces of one kind"};
      placePiece(piece, makeSquare(currentFile, currentRank));
      ++currentFile;
    } else {
      return refusedCharacter(token);
    }
  }
  if (!placementRead) return {false, "the FEN has no piece placement"};
  if (currentFile != SquaresPerRank) return refusedRank(currentRank, false);
  if (const int ranksRead = Rank8 - currentRank + 1; currentRank != Rank1)
    return {false, "the placement has " + std::to_string(ranksRead) + " ranks, not eight"};

  // 2. Side to move, "w" or "b". A text that ends after the placement has White to move; the
  //    fields below then find nothing, which leaves no castling, no en passant and the
  //    counters of a new game.
  in.skipBlanks();
  std::string side;
  while (in.next(token) && !isBlank(token)) side += token;
  if (side.empty() || side == "w") toMove = White;
  else if (side == "b") toMove = Black;
  else return {false, "the side to move is neither \"w\" nor \"b\""};

  // 3. Castling. A letter grants a right only when its colour's king stands on the first rank
  //    and an own rook stands on that rank on the letter's side of the king: "K" and "Q" take
  //    the outermost such rook, a file letter must name one. Anything else is passed over.
  while (in.next(token) && !isBlank(token)) {
    const bool black = token >= 'a' && token <= 'z';
    const Color c = black ? Black : White;
    const char letter = black ? char(token - 'a' + 'A') : token;
    if (pieceCounts[c][King] != 1 || relativeRank(c, kingSquare(c)) != Rank1) continue;

    const Square king = kingSquare(c);
    const Piece rook = makePiece(c, Rook);
    Square rookSquare = NoSquare;
    if (letter == 'K') {
      for (Square s = relativeSquare(c, SqH1); s > king && rookSquare == NoSquare; --s)
        if (squares[s] == rook) rookSquare = s;
    } else if (letter == 'Q') {
      for (Square s = relativeSquare(c, SqA1); s < king && rookSquare == NoSquare; ++s)
        if (squares[s] == rook) rookSquare = s;
    } else if (letter >= 'A' && letter <= 'H') {
      const Square s = makeSquare(letter - 'A', relativeRank(c, Rank1));
      if (squares[s] == rook) rookSquare = s;
    }
    if (rookSquare != NoSquare) addCastlingRight(c, rookSquare);
  }

  // 4. En passant. The square is kept only when the capture is really there to be made: it
  //    lies on the sixth rank of the side to move, it and the square the enemy pawn started
  //    from are empty, that pawn stands just beyond it, and one of our pawns attacks it.
  char file, rank;
  if (in.next(file) && file >= 'a' && file <= 'h' && in.next(rank) && (rank == '3' || rank == '6')) {
    const Square target = makeSquare(file - 'a', rank - '1');
    const Color us = toMove;
    if (relativeRank(us, target) == Rank6 && isEmpty(target) && isEmpty(target + pawnPush(us))
        && squares[target - pawnPush(us)] == makePiece(~us, Pawn)
        && (StepAttacks[makePiece(~us, Pawn)][target] & pieces(us, Pawn)))
      current->enPassantSquare = target;
  }

  // 5. Counters; a missing or unreadable one counts as zero.
  long long fiftyMoves = 0, fullMove = 0;
  if (!in.nextInteger(fiftyMoves)) fiftyMoves = 0;
  else if (!in.nextInteger(fullMove)) fullMove = 0;
  current->fiftyMoveCounter = int(std::max(fiftyMoves, 0LL));
  gameStartPly = int(std::max(2 * (fullMove - 1), 0LL)) + (toMove == Black);

  // 6. Refuse what cannot be searched, then derive the keys, material and checkers.
  if (FenStatus status = validate(); !status) return status;
  computeState();
  chess960 = isChess960;
  return {};
}

FenStatus Position::validate() const {
  for (Color c = White; c <= Black; ++c) {
    if (pieceCounts[c][King] != 1) return {false, "each side needs exactly one king"};
    // Every pawn may still promote, so each list must have room for all of them as well.
    for (PieceType t = Knight; t <= Queen; ++t)
      if (pieceCounts[c][t] + pieceCounts[c][Pawn] > PieceListCapacity)
        return {false, "too many pieces of one kind"};
  }
  // The placement score keeps each side's material and placement in 16-bit halves. A side
  // whose pieces could outgrow them, every pawn counted as the queen it may become, cannot be
  // scored; no side of a real game comes near (nine queens and the rest stay below 30000).
  int largestHalf[8] = {};
  for (PieceType t = Pawn; t <= King; ++t)
    for (Square s = SqA1; s <= SqH8; ++s) {
      const Score score = PieceSquareScore[makePiece(White, t)][s];
      largestHalf[t] = std::max({largestHalf[t], std::abs(midgameValue(score)),
                                 std::abs(endgameValue(score))});
    }
  largestHalf[Pawn] = std::max(largestHalf[Pawn], largestHalf[Queen]);
  for (Color c = White; c <= Black; ++c) {
    int material = 0;
    for (PieceType t = Pawn; t <= King; ++t) material += pieceCounts[c][t] * largestHalf[t];
    if (material > MaxScoreHalf) return {false, "too much material for one side"};
  }
  if (pieces(Pawn) & (RankMask[Rank1] | RankMask[Rank8]))
    return {false, "a pawn stands on the first or last rank"};
  if (attackersOf(kingSquare(~toMove)) & pieces(toMove))
    return {false, "the side not to move is in check"};
  return {};
}

std::string Position::toFen() const {
  std::string fen;

  // 1. Placement, rank 8 first; runs of empty squares as their length.
  for (int rank = Rank8; rank >= Rank1; --rank) {
    int empty = 0;
    for (int file = FileA; file <= FileH; ++file) {
      const Piece piece = squares[makeSquare(file, rank)];
      if (piece == NoPiece) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += PieceLetters[piece];
    }
    if (empty) fen += char('0' + empty);
    if (rank > Rank1) fen += '/';
  }

  // 2. Side to move.
  fen += toMove == White ? " w " : " b ";

  // 3. Castling rights; Chess960 names the rook's file.
  const int rights = castlingRights();
  for (int index = 0; index < 4; ++index) {
    if (!(rights & (1 << index))) continue;
    const bool black = index >= 2;
    if (chess960)
      fen += char((black ? 'a' : 'A') + fileOf(castlingRookSquares[index]));
    else
      fen += "KQkq"[index];
  }
  if (!rights) fen += '-';

  // 4. En passant.
  const Square ep = enPassantSquare();
  if (ep == NoSquare) {
    fen += " - ";
  } else {
    fen += ' ';
    fen += char('a' + fileOf(ep));
    fen += char('1' + rankOf(ep));
    fen += ' ';
  }

  // 5. Counters.
  fen += std::to_string(fiftyMoveCounter()) + " " + std::to_string(fullMoveNumber());
  return fen;
}

void Position::mirror() {
  // 1. Keep what the mirrored position is built from.
  const Position old = *this;

  // 2. Colours swap; the game carries on from the position as it now stands, at the same
  //    full-move number: the twin's set-up ply is the one its FEN would give.
  clear();
  toMove = ~old.toMove;
  chess960 = old.chess960;
  gameStartPly = 2 * (old.fullMoveNumber() - 1) + (toMove == Black);

  // 3. Each piece changes colour and moves to the same file on the mirrored rank.
  for (Square s = SqA1; s <= SqH8; ++s)
    if (old.squares[s] != NoPiece) placePiece(Piece(old.squares[s] ^ 8), flipSquare(s));

  // 4. Castling rights pass to the other colour with the mirrored rook squares.
  for (int index = 0; index < 4; ++index)
    if (old.castlingRights() & (1 << index))
      addCastlingRight(Color(1 - index / 2), flipSquare(old.castlingRookSquares[index]));

  // 5. En passant, then everything derived from the board.
  if (old.enPassantSquare() != NoSquare)
    current->enPassantSquare = flipSquare(old.enPassantSquare());
  computeState();
}
