// The records the search shares between its parts and its threads: the per-ply search stack
// entry, the root moves with their lines, and the state of the search in progress. When the
// search stops and answers is the stop control's business (search/stop_control.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/clock.h"
#include "board/types.h"

class Position;
struct SearchWorker;

// One per ply of one thread's search. Entry 0 is the sentinel parent of the root, the root
// uses entry 1, and a node at ply 101, which returns at once, still clears the two entries
// after its own, hence the size.
struct SearchStackEntry {
  int ply;                  // distance from the root: 1 at the root
  Move moveMade;            // the move being searched from here; NullMove for the null move
  Move excluded;            // a move this node must not search; NoMove normally
  Move killerMoves[2];      // quiet moves that recently caused a cut-off at this ply
  Depth reductionApplied;   // late-move reduction of the move being searched from here
  Value staticEval;         // NoValue in check
  Value staticMargin;       // NoValue in check
  bool noNullMove;          // the null move and the static null-move test are off here
};

inline constexpr int SearchStackSize = MaxPly + 4;

// A legal root move with its latest score and its line: the move itself first, then the
// expected continuation, terminated by NoMove.
struct RootMove {
  // Room for the longest line the table read-back builds, the move itself included, and its
  // terminator.
  static constexpr int LineCapacity = MaxPly + 2;

  explicit RootMove(Move m) { line[0] = m; }

  // Equal to a move when its line starts with that move.
  bool operator==(Move m) const { return line[0] == m; }
  // Higher scores sort first.
  bool operator<(const RootMove& other) const { return score > other.score; }

  // Stores the line's moves into the table of the worker's engine so that the next iteration
  // searches them first. The moves made count as the worker's nodes; the position is left as
  // it was.
  void writeLineToTable(SearchWorker& worker, Position& position) const;

  // Rebuilds the line after the first move from the table's best moves, as long as they are
  // playable, counting the same way. The position is left as it was.
  void readLineFromTable(SearchWorker& worker, Position& position);

  Value score = -InfiniteValue;
  Value prevScore = -InfiniteValue;
  Move line[LineCapacity] = {};
};

// The root of one deepening loop: its moves, best first once an iteration is done, the line
// being searched, and how often the best move changed in the current iteration. The engine's
// own root is the one its answer comes from; a thread that deepens on its own keeps another.
struct RootState {
  std::vector<RootMove> moves;  // built in move-generation order for every search
  std::size_t lineIndex = 0;    // the line being searched, from 0
  int bestMoveChanges = 0;      // in the current iteration
  // The deepest iteration this root completed, and its best line as it stood then.
  int completedDepth = 0;
  RootMove completedBest{NoMove};
};
