#include "search/search_state.h"

#include "board/position.h"
#include "eval/evaluate.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_evaluation.h"
#include "search/tt.h"
#include "search/search_worker.h"

void RootMove::writeLineToTable(SearchWorker& worker, Position& position) const {
  TranspositionTable& table = worker.engine().resources().table();
  UndoInfo records[LineCapacity];
  int made = 0;

  // 1. Walk the line. Where the table has no entry or another move, leave an entry that
  //    carries only the line's move and the static evaluation; the value and bound of an
  //    entry that already names the move are left alone.
  for (; made < LineCapacity && line[made] != NoMove; ++made) {
    const Move move = line[made];
    const TableEntry* entry = table.probe(position.positionKey());
    if (!entry || entry->move() != move) {
      Value staticEval = NoValue;
      Value staticMargin = NoValue;
      // Kept out of the mate range, as the search keeps every static evaluation: a lopsided
      // position would otherwise wrap in the entry's 16-bit field.
      if (!position.inCheck())
        staticEval = clampStaticEval(staticEvaluationOffLine(worker, position, staticMargin));
      table.store(position.positionKey(), NoValue, NoBound, NoDepth, move, staticEval,
                  staticMargin);
    }
    worker.nodes().count();
    position.makeMove(move, records[made]);
  }

  // 2. Back to where we started.
  while (made > 0) position.unmakeMove(line[--made]);
}

void RootMove::readLineFromTable(SearchWorker& worker, Position& position) {
  const TranspositionTable& table = worker.engine().resources().table();
  UndoInfo records[LineCapacity];
  int length = 1;

  // 1. The root move stays; the rest of the line is rebuilt. Every move made counts as a node.
  worker.nodes().count();
  position.makeMove(line[0], records[0]);

  // 2. Follow the table's moves while they can be played. A draw straight after the root move
  //    does not end the line, so that a repetition the root move allows is still shown.
  while (length < MaxPly) {
    const TableEntry* entry = table.probe(position.positionKey());
    if (!entry) break;
    const Move move = entry->move();
    if (move == NoMove || !position.isPseudoLegal(move) ||
        !position.isLegal(move, position.pinnedPieces()))
      break;
    if (length >= 2 && position.isDraw()) break;
    line[length] = move;
    worker.nodes().count();
    position.makeMove(move, records[length]);
    ++length;
  }

  // 3. Terminate and unwind.
  line[length] = NoMove;
  while (length > 0) position.unmakeMove(line[--length]);
}
