// The quiescence search: stand pat on the static evaluation, then follow captures and
// promotions (and quiet checks in the first two plies, every evasion in check) until the
// position is quiet, so that no value is taken in the middle of an exchange.
#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_evaluation.h"
#include "search/search_rules.h"
#include "search/search_state.h"
#include "search/tt.h"
// The table and the history are those of the engine the node's thread works for.
#include "search/search_worker.h"

namespace {

// The depth a table entry needs to cut off here, and the depth stored: the first two plies
// (which also try quiet checks) and every node in check are worth more than the deeper ones.
constexpr Depth ChecksTableDepth = -2;
constexpr Depth CapturesTableDepth = -4;
// Futility pruning adds this to the stand pat before crediting the captured piece.
constexpr Value FutilityAllowance = 128;
// Futility pruning is only trusted while the side to move keeps more than a rook of pieces.
constexpr Value FutilityMaterial = RookValueMidgame;
// A quiet check is worth trying when the stand pat comes within this much of beta.
constexpr Value QuietCheckAllowance = 49;
// Half-moves without capture or pawn move that end the game in a draw.
constexpr int FiftyMoveLimit = 100;

// Bare kings, or a single minor piece against a bare king, cannot mate.
bool lacksMatingMaterial(const Position& position) {
  return !position.pieces(Pawn) &&
         position.nonPawnMaterial(White) + position.nonPawnMaterial(Black) <= BishopValueMidgame;
}

}  // namespace

bool checkMayMatter(const Position& position, Move move, Value futilityBase, Value beta) {
  // The defender's king and the checking piece, with the king and the checker's origin off
  // the board so that lines through them count as open.
  const Color them = ~position.sideToMove();
  const Square king = position.kingSquare(them);
  const Square from = originOf(move);
  const Square to = destinationOf(move);
  const Piece piece = position.movedPiece(move);
  const Bitboard occupancy = position.pieces() & ~SquareBit[king] & ~SquareBit[from];

  // What the piece attacks after the move and what it attacked before.
  const Bitboard newAttacks = pieceAttacks(piece, to, occupancy);
  const Bitboard oldAttacks = pieceAttacks(piece, from, occupancy);

  // A king with at most one flight square may be close to mate.
  const Bitboard escapes =
      StepAttacks[WhiteKing][king] & ~position.pieces(them) & ~SquareBit[to] & ~newAttacks;
  if (!moreThanOne(escapes)) return true;

  // A queen contact check leaves the king few answers.
  if (typeOf(piece) == Queen && (StepAttacks[WhiteKing][king] & SquareBit[to])) return true;

  // A check that forks a piece worth enough to reach beta.
  Bitboard victims = position.pieces(them) & ~SquareBit[king] & newAttacks & ~oldAttacks;
  while (victims) {
    const Square victim = popLowest(victims);
    if (futilityBase + EndgamePieceValue[position.pieceOn(victim)] >= beta) return true;
  }
  return false;
}

template <bool IsPv, EvaluationKind Eval>
Value quiescence(SearchWorker& worker, Position& position, SearchStackEntry* entry, Value alpha,
                 Value beta, Depth depth) {
  const bool inCheck = position.inCheck();
  const Value oldAlpha = alpha;
  const Color us = position.sideToMove();
  TranspositionTable& table = worker.engine().resources().table();

  // 1. Set-up, and the draws that need no search.
  entry->moveMade = NoMove;
  entry->ply = entry[-1].ply + 1;

  // After fifty quiet moves a mate still counts, so a side in
  // check goes on when it has no way out.
  if (lacksMatingMaterial(position)) return DrawValue;
  if (position.fiftyMoveCounter() >= FiftyMoveLimit &&
      !(inCheck && legalMoveCount(position) == 0))
    return DrawValue;

  // The stack ends here.
  if (entry->ply > MaxPly) return DrawValue;

  // 2. The table.
  const Depth tableDepth =
      inCheck || depth >= ChecksTableDepth ? ChecksTableDepth : CapturesTableDepth;
  const Key key = position.positionKey();
  const TableEntry* tableEntry = table.probe(key);
  const Move tableMove = tableEntry ? tableEntry->move() : NoMove;
  const Value tableValue = tableEntry ? fromTableValue(tableEntry->value(), entry->ply) : NoValue;

  // A null-window node trusts a good enough entry (without touching it: quiescence entries
  // are cheap to rebuild and should not crowd out deeper ones).
  if (!IsPv && tableEntry && tableCutsOff(*tableEntry, tableValue, beta, tableDepth)) {
    entry->moveMade = tableMove;
    return tableValue;
  }

  // 3. Stand pat. In check there is no standing still: every evasion is searched.
  const EvaluationCaches caches = worker.evaluationCaches();
  Value bestValue = -InfiniteValue;
  Value margin = NoValue;
  Value futilityBase = -InfiniteValue;
  bool enoughMaterial = false;
  if (inCheck) {
    entry->staticEval = NoValue;
  } else {
    // An entry without an evaluation (torn by another thread, or another position's) is
    // treated as no entry.
    if (tableEntry && tableEntry->staticEval() != NoValue) {
      entry->staticEval = bestValue = clampStaticEval(tableEntry->staticEval());
      margin = tableEntry->staticMargin();
      if (bestValue >= beta) return bestValue;
    } else {
      entry->staticEval = bestValue =
          clampStaticEval(staticEvaluation<Eval>(worker, position, entry->ply, margin));
      // Remember the evaluation, so that this position is not evaluated again.
      if (bestValue >= beta) {
        table.store(key, toTableValue(bestValue, entry->ply), LowerBound, NoDepth, NoMove,
                    bestValue, margin);
        return bestValue;
      }
    }
    if (IsPv) {
      alpha = std::max(alpha, bestValue);
    } else {
      futilityBase = bestValue + margin + FutilityAllowance;
      enoughMaterial = position.nonPawnMaterial(us) > FutilityMaterial;
    }
  }

  // 4. Captures and promotions, quiet checks in the first plies, deep down only recaptures.
  MoveSelector selector(position, tableMove, depth, worker.history(),
                        destinationOf(entry[-1].moveMade));
  const CheckContext context(position);
  Move bestMove = NoMove;

  Move move;
  while (bestValue < beta && (move = selector.nextMove()) != NoMove) {
    const bool givesCheck = position.givesCheck(move, context);
    const Square to = destinationOf(move);

    if (!IsPv) {
      const Piece mover = position.movedPiece(move);
      const Piece onDestination = position.pieceOn(to);

      // Futility: a capture that cannot lift the stand pat to beta even with the whole
      // captured piece is dropped, its optimistic value still counting as found; near the
      // horizon so is one that does not win material.
      if (!inCheck && !givesCheck && move != tableMove && enoughMaterial &&
          !isPromotion(move) && !isPassedPawnPush(position, move)) {
        const Value futilityValue = futilityBase + EndgamePieceValue[onDestination] +
                                    (isEnPassant(move) ? PawnValueEndgame : 0);
        if (futilityValue < beta) {
          bestValue = std::max(bestValue, futilityValue);
          continue;
        }
        // Taking more than the capturer is worth wins material whatever the recaptures, so
        // only the other captures need their exchange worked out.
        if (futilityBase < beta && depth < 0 &&
            MidgamePieceValue[onDestination] <= MidgamePieceValue[mover] &&
            position.exchangeValue(move) <= 0)
          continue;
      }

      // Once one evasion holds, quiet king or blocking moves that lose material need not
      // be tried, unless castling rights make the king's square special.
      const bool prunableEvasion = inCheck && bestValue > MatedInMaxPlyValue &&
                                   position.isEmpty(to) && !isEnPassant(move) &&
                                   !position.canCastle(us);

      // Moves that lose material in the exchange. Taking a piece worth at least the mover
      // cannot lose, so no exchange is computed for it.
      if ((!inCheck || prunableEvasion) && move != tableMove && !isPromotion(move) &&
          MidgamePieceValue[onDestination] < MidgamePieceValue[mover] &&
          position.exchangeValue(move) < 0)
        continue;

      // A quiet check far below beta only matters when it nearly mates or wins a piece.
      const bool quiet = (position.isEmpty(to) && kindOf(move) == NormalMove) || isCastling(move);
      if (!inCheck && givesCheck && move != tableMove && quiet &&
          entry->staticEval + QuietCheckAllowance < beta &&
          !checkMayMatter(position, move, futilityBase, beta))
        continue;
    }

    if (!position.isLegal(move, context.pinned)) continue;

    entry->moveMade = move;
    UndoInfo record;
    prepareChild<Eval>(worker, position, move, entry->ply);
    makeSearchMove(position, move, record, context, givesCheck, caches, table, worker.nodes());
    const Value value =
        -quiescence<IsPv, Eval>(worker, position, entry + 1, -beta, -alpha, depth - OnePly);
    position.unmakeMove(move);

    if (value > bestValue) {
      bestValue = value;
      bestMove = move;
      if (IsPv && value > alpha && value < beta) alpha = value;
    }
  }

  // 5. In check with no evasion that was even tried: mate.
  if (inCheck && bestValue == -InfiniteValue) return matedIn(entry->ply);

  // Remember the result.
  const BoundKind bound = resultBound(bestValue, oldAlpha, beta);
  table.store(key, toTableValue(bestValue, entry->ply), bound, tableDepth,
              bound == UpperBound ? NoMove : bestMove, entry->staticEval, margin);
  return bestValue;
}

template Value quiescence<true, EvaluationKind::Classic>(SearchWorker&, Position&,
                                                        SearchStackEntry*, Value, Value, Depth);
template Value quiescence<false, EvaluationKind::Classic>(SearchWorker&, Position&,
                                                         SearchStackEntry*, Value, Value, Depth);
template Value quiescence<true, EvaluationKind::Network>(SearchWorker&, Position&,
                                                        SearchStackEntry*, Value, Value, Depth);
template Value quiescence<false, EvaluationKind::Network>(SearchWorker&, Position&,
                                                         SearchStackEntry*, Value, Value, Depth);
