// The staged move selector: hands one search node its pseudo-legal moves one at a time, best
// guesses first, generating lazily so that a node that cuts off early never pays for
// generating or sorting the rest. The caller tests legality before making each move.
//
// Six stage sequences serve the different nodes:
//   main search  table move, good captures, killers, quiets with positive history, other
//                quiets, bad captures;
//   evasions     table move, every evasion by score;
//   quiescence   table move, captures, quiet checks (first plies) or just table move and
//                captures (deeper plies);
//   ProbCut      table move, captures that win more than the opponent's last capture;
//   recaptures   captures onto one square (deep quiescence).
// Within a sequence no move is handed out twice.
#pragma once

#include "board/types.h"
#include "movegen/movegen.h"

class Position;
class HistoryTable;

class MoveSelector {
 public:
  // Main search. In check every evasion comes out; otherwise the stage order above, with the
  // node's two killers and a good-capture threshold drawn from its static evaluation and beta.
  MoveSelector(const Position& position, Move ttMove, Depth depth, const HistoryTable& history,
               const Move (&killerMoves)[2], Value staticEval, Value beta);

  // Quiescence at a depth of 0 or below: quiet checks while depth > -4, captures and
  // promotions only while depth > -10, and below that only captures onto recaptureSquare.
  MoveSelector(const Position& position, Move ttMove, Depth depth, const HistoryTable& history,
               Square recaptureSquare);

  // ProbCut: captures whose exchange value exceeds the value of the piece type the opponent's
  // last move captured.
  MoveSelector(const Position& position, Move ttMove, const HistoryTable& history,
               PieceType capturedType);

  MoveSelector(const MoveSelector&) = delete;
  MoveSelector& operator=(const MoveSelector&) = delete;

  // The next move of the sequence; NoMove once it is exhausted, and on every call after that.
  Move nextMove();

  // Stage numbers; each sequence runs over consecutive numbers and ends at StageStop.
  enum Stage : int {
    MainTt, MainGoodCaptures, MainKillers, MainGoodQuiets, MainOtherQuiets, MainBadCaptures,
    EvasionTt, EvasionMoves,
    QsChecksTt, QsChecksCaptures, QsChecksQuietChecks,
    QsTt, QsCaptures,
    ProbCutTt, ProbCutCaptures,
    RecaptureTt, Recaptures,
    StageStop
  };

 private:
  void prepareStage();
  void scoreCaptures();
  void scoreQuiets();
  void scoreEvasions();
  ScoredMove* pickBest();
  // A table move is handed out by the first stage of a sequence, from a one-entry range.
  void startWith(Stage first, Move validatedTtMove);

  const Position& position;
  const HistoryTable& history;
  Depth depth;
  Move ttMove = NoMove;
  ScoredMove killers[2] = {};
  Square recaptureSquare = NoSquare;
  Value captureThreshold = 0;
  int stage = StageStop;
  ScoredMove* cur;
  ScoredMove* end;
  ScoredMove* endQuiets;
  ScoredMove* endBadCaptures;
  // Quiet moves are written from the front while the bad captures wait at the back. Quiets
  // and bad captures together are at most the position's pseudo-legal moves. The generator
  // caps each kind at MaxMoves, not their sum, so what keeps the two ends apart is the
  // material a set-up position may hold: even the most crowded boards it accepts have about
  // 230 moves in all, short of MaxMoves. Nothing is ever written outside the array.
  ScoredMove moves[MaxMoves];
};
