#include "search/history.h"

#include "board/position.h"

void HistoryTable::clear() {
  for (int piece = 0; piece < 16; ++piece)
    for (int square = 0; square < SquareCount; ++square) relaxedStore(history[piece][square], 0);
}

void GainTable::clear() {
  for (auto& row : evalGain)
    for (int& entry : row) entry = 0;
}

void GainTable::updateGain(Piece piece, Square to, Value observed) {
  int& entry = evalGain[piece][to];
  const int decayed = entry - 1;
  entry = observed > decayed ? observed : decayed;
}

void HistoryTable::addBonus(Piece piece, Square to, int amount) {
  int& entry = history[piece][to];
  // Summed in 64 bits so that no amount, however large, can overflow before the test.
  const long long updated = (long long)relaxedLoad(entry) + amount;
  if (updated >= -HistoryLimit && updated <= HistoryLimit) relaxedStore(entry, int(updated));
}

void updateKillers(SearchStackEntry& entry, Move move) {
  if (move == entry.killerMoves[0]) return;
  entry.killerMoves[1] = entry.killerMoves[0];
  entry.killerMoves[0] = move;
}

void recordEvalGain(GainTable& gains, const Position& position, const SearchStackEntry* entry) {
  const SearchStackEntry& parent = entry[-1];
  const Move move = parent.moveMade;
  // Passing the turn (and the root's sentinel parent) teaches nothing about quiet moves; a
  // position in check has no static evaluation to compare.
  if (!isOk(move) || kindOf(move) != NormalMove || position.capturedPieceType() != NoPieceType)
    return;
  if (parent.staticEval == NoValue || entry->staticEval == NoValue) return;

  // Each evaluation is from its own side to move, so the mover's improvement is the sum of the
  // two with the parent's turned round.
  const Square to = destinationOf(move);
  gains.updateGain(position.pieceOn(to), to, -parent.staticEval - entry->staticEval);
}

void recordQuietCutoff(HistoryTable& history, const Position& position,
                       SearchStackEntry& entry, Move bestMove, Depth depth,
                       const Move* quietsSearched, int quietCount) {
  updateKillers(entry, bestMove);

  const int bonus = depth * depth;
  history.addBonus(position.movedPiece(bestMove), destinationOf(bestMove), bonus);
  for (int i = 0; i < quietCount - 1; ++i) {
    const Move quiet = quietsSearched[i];
    history.addBonus(position.movedPiece(quiet), destinationOf(quiet), -bonus);
  }
}
