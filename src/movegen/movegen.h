// Move generation by kind. Generators write straight into a caller's array and return the end
// of what they wrote; apart from GenLegal the moves are pseudo-legal (they may leave the own
// king in check) and the caller tests legality before making them. The order in which moves
// are written is fixed: move ordering keeps generation order among equal scores, so node
// counts of the search depend on it.
#pragma once

#include <cstdint>

#include "board/types.h"

class Position;

struct ScoredMove {
  Move move;
  int score;
};

// Capacity of every move array. Generators never write more: a position whose pieces could
// make more moves than this is generated through a larger scratch array and cut to size.
inline constexpr int MaxMoves = 256;

enum GenerationKind {
  GenCaptures,     // not in check: captures, queen promotions, en passant
  GenQuiets,       // not in check: non-captures, under-promotions, castling
  GenQuietChecks,  // not in check: non-captures and knight promotions that give check
  GenEvasions,     // in check: king steps, and blocks or captures of a single checker
  GenNonEvasions,  // not in check: every pseudo-legal move
  GenLegal         // any position: the legal moves only
};

template <GenerationKind Kind>
ScoredMove* generateMoves(const Position& position, ScoredMove* moves);

// The legal moves of a position, in generation order.
class MoveList {
 public:
  explicit MoveList(const Position& position)
      : last(generateMoves<GenLegal>(position, moves)) {}

  const ScoredMove* begin() const { return moves; }
  const ScoredMove* end() const { return last; }
  int size() const { return int(last - moves); }
  bool empty() const { return last == moves; }
  bool contains(Move m) const {
    for (const ScoredMove* it = moves; it != last; ++it)
      if (it->move == m) return true;
    return false;
  }

 private:
  ScoredMove moves[MaxMoves];
  ScoredMove* last;
};

// Number of legal moves, counted without listing them. Equals MoveList's size (except that a
// list stops at MaxMoves).
int legalMoveCount(const Position& position);

// Number of leaves of the legal move tree, depth in half-plies. A depth below one ply counts
// the position itself.
uint64_t perft(Position& position, Depth depth);
