/*
 * Converts moves and scores to text, and text back to moves. Reading a move has no parser of its
 * own: parseMove writes out the legal moves with uciMove and compares, so a change to uciMove's
 * output also changes what input is accepted. sanMove works from the board before the move, and
 * makes the move only to tell check from mate.
 */
#include "movegen/notation.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "movegen/movegen.h"

namespace {

char fileLetter(Square s) { return char('a' + fileOf(s)); }
char rankDigit(Square s) { return char('1' + rankOf(s)); }

std::string squareText(Square s) { return {fileLetter(s), rankDigit(s)}; }

}  // namespace

std::string uciMove(Move m, bool chess960) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "0000";

  const Square from = originOf(m);
  Square to = destinationOf(m);

  // Castling is stored as the king taking its own rook, on the king's first rank. Standard
  // notation names the king's real destination instead.
  if (isCastling(m) && !chess960)
    to = castlingKingTo(rankOf(from) == Rank1 ? White : Black, castlingSideOf(from, to));

  std::string text = squareText(from) + squareText(to);
  // Setting bit 8 picks the lower-case letter, as in "e7e8q"; sanMove indexes without it for
  // "e8=Q".
  if (isPromotion(m)) text += PieceLetters[8 | promotionTypeOf(m)];
  return text;
}

Move parseMove(const Position& position, std::string_view text) {
  std::string wanted(text);
  // Only a fifth character is lowered, so "E2E4" matches nothing and gives NoMove.
  if (wanted.size() == 5 && wanted[4] >= 'A' && wanted[4] <= 'Z')
    wanted[4] = char(wanted[4] - 'A' + 'a');

  for (const ScoredMove& entry : MoveList(position))
    if (uciMove(entry.move, position.isChess960()) == wanted) return entry.move;
  return NoMove;
}

std::string sanMove(Position& position, Move m) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "(null)";

  const Square from = originOf(m);
  const Square to = destinationOf(m);
  const Piece piece = position.pieceOn(from);
  const PieceType type = typeOf(piece);
  const bool capture = position.isCapture(m);
  std::string text;

  if (isCastling(m)) {
    // The destination is the rook's square, so e1h1 runs upward and is "O-O", while e1a1 is
    // "O-O-O".
    text = from < to ? "O-O" : "O-O-O";
  } else {
    if (type == Pawn) {
      if (capture) text += fileLetter(from);
    } else {
      text += PieceLetters[type];

      // Name as much of the origin as tells this piece from the others of its kind that can
      // legally reach the destination; a pinned one that cannot does not count.
      const Color us = position.sideToMove();
      // Attacks are taken backwards from the destination, which finds the possible origins because
      // non-pawn attacks are symmetric.
      Bitboard others = pieceAttacks(piece, to, position.pieces()) & position.pieces(us, type)
                      & ~SquareBit[from];
      const Bitboard pinned = position.pinnedPieces();
      bool rivals = false, rivalOnFile = false, rivalOnRank = false;
      while (others) {
        const Square s = popLowest(others);
        if (!position.isLegal(makeMove(s, to), pinned)) continue;
        rivals = true;
        rivalOnFile |= fileOf(s) == fileOf(from);
        rivalOnRank |= rankOf(s) == rankOf(from);
      }
      if (rivals) {
        // The file is preferred: knights on b1 and f3 give "Nbd2", those on b1 and b3 give "N1d2".
        // The full square is needed only when rivals share both file and rank.
        if (!rivalOnFile) text += fileLetter(from);
        else if (!rivalOnRank) text += rankDigit(from);
        else text += squareText(from);
      }
    }

    if (capture) text += 'x';
    text += squareText(to);
    if (isPromotion(m)) {
      text += '=';
      text += PieceLetters[promotionTypeOf(m)];
    }
  }

  // Must be asked before makeMove, since it tests a move not yet played.
  if (position.givesCheck(m, CheckContext(position))) {
    UndoInfo record;
    position.makeMove(m, record);
    text += MoveList(position).empty() ? '#' : '+';
    position.unmakeMove(m);
  }
  return text;
}

std::string uciScore(Value v, Value alpha, Value beta) {
  std::string text;
  // Both limits are exclusive, so a value equal to either is written as a mate. Mates count full
  // moves, negative when being mated: -MateValue + 4 gives "mate -2".
  if (v > MatedInMaxPlyValue && v < MateInMaxPlyValue)
    text = "cp " + std::to_string(v * 100 / PawnValueMidgame);
  else
    text = "mate " + std::to_string(v > 0 ? (InfiniteValue - v) / 2 : (-MateValue - v) / 2);

  if (v >= beta)
    text += " lowerbound";
  else if (v <= alpha)
    text += " upperbound";
  return text;
}
