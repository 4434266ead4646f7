// Text forms of moves and scores: UCI coordinate text (both ways), short algebraic notation for
// the search log, and the score text of "info" lines.
#pragma once

#include <string>
#include <string_view>

#include "board/types.h"

class Position;

// "e2e4", "e7e8q"; castling as the king's two-square step ("e1g1"), or in Chess960 mode as the
// king taking its own rook ("e1h1"). NoMove is "(none)", NullMove "0000".
std::string uciMove(Move m, bool chess960);

// The legal move whose UCI text (in the position's castling notation) equals the text, else
// NoMove. A fifth character is lowered first, so "e7e8Q" is accepted.
Move parseMove(const Position& position, std::string_view text);

// Short algebraic notation ("Nbd7", "exd5", "e8=Q+", "O-O-O#") of a legal move. The position
// is used to find the check mark: the move is made and unmade, leaving it as it was.
std::string sanMove(Position& position, Move m);

// "cp 100", "mate -2", with " lowerbound" or " upperbound" when the value lies on or outside
// the search window (alpha, beta).
std::string uciScore(Value v, Value alpha, Value beta);
