#include "search/move_selector.h"

#include <cassert>
#include <utility>

#include "board/position.h"
#include "search/history.h"

namespace {

// A node whose static evaluation is this far below beta, with little depth left, accepts
// captures that lose up to this much as good ones: it needs material back quickly.
constexpr Value LosingCaptureAllowance = PawnValueMidgame;
constexpr Depth ShallowCaptureDepth = 5;
// From this depth on all quiet moves are sorted by history, not only those with a positive
// score.
constexpr Depth SortAllQuietsDepth = 6;
// Quiescence plies that still try quiet checks, and those that still try every capture.
constexpr Depth QuietCheckDepthLimit = -4;
constexpr Depth AllCapturesDepthLimit = -10;
// The bound of history scores: evasions that win or hold material rank above every quiet
// evasion, losing ones below.
constexpr int EvasionCaptureOffset = 2000;

// Stable insertion sort by descending score: equal scores keep their generation order.
void sortByScore(ScoredMove* begin, ScoredMove* end) {
  if (begin == end) return;
  for (ScoredMove* p = begin + 1; p < end; ++p) {
    const ScoredMove moving = *p;
    ScoredMove* q = p;
    for (; q != begin && (q - 1)->score < moving.score; --q) *q = *(q - 1);
    *q = moving;
  }
}

// Two-ended partition: moves with a positive score to the front. Returns the boundary.
ScoredMove* partitionPositive(ScoredMove* first, ScoredMove* last) {
  while (true) {
    while (true) {
      if (first == last) return first;
      if (first->score > 0) ++first;
      else break;
    }
    --last;
    while (true) {
      if (first == last) return first;
      if (last->score <= 0) --last;
      else break;
    }
    std::swap(*first, *last);
    ++first;
  }
}

Value victimValue(const Position& position, Move m) {
  return MidgamePieceValue[position.pieceOn(destinationOf(m))];
}

// 1 when the capture takes at least as much as the capturer is worth, which no recapture can
// turn into a loss; otherwise the full exchange value.
Value exchangeSign(const Position& position, Move m) {
  if (victimValue(position, m) >= MidgamePieceValue[position.movedPiece(m)]) return 1;
  return position.exchangeValue(m);
}

}  // namespace

void MoveSelector::startWith(Stage first, Move validatedTtMove) {
  stage = first;
  ttMove = validatedTtMove;
  cur = moves;
  end = moves + (ttMove != NoMove ? 1 : 0);
  endQuiets = moves;
  endBadCaptures = moves + MaxMoves - 1;
}

MoveSelector::MoveSelector(const Position& pos, Move tableMove, Depth nodeDepth,
                           const HistoryTable& historyTable, const Move (&killerMoves)[2],
                           Value staticEval, Value beta)
    : position(pos), history(historyTable), depth(nodeDepth) {
  const Move validTt =
      tableMove != NoMove && position.isPseudoLegal(tableMove) ? tableMove : NoMove;
  if (position.inCheck()) {
    startWith(EvasionTt, validTt);
    return;
  }

  startWith(MainTt, validTt);
  killers[0].move = killerMoves[0];
  killers[1].move = killerMoves[1];

  // Far below beta near the horizon only material can help, so mildly losing captures still
  // count as good; far above beta a capture may lose up to the surplus.
  if (staticEval < beta - LosingCaptureAllowance && depth <= ShallowCaptureDepth)
    captureThreshold = -LosingCaptureAllowance;
  else if (staticEval > beta)
    captureThreshold = beta - staticEval;
}

MoveSelector::MoveSelector(const Position& pos, Move tableMove, Depth nodeDepth,
                           const HistoryTable& historyTable, Square lastMoveSquare)
    : position(pos), history(historyTable), depth(nodeDepth) {
  const bool playable = tableMove != NoMove && position.isPseudoLegal(tableMove);
  if (position.inCheck()) {
    startWith(EvasionTt, playable ? tableMove : NoMove);
  } else if (depth > QuietCheckDepthLimit) {
    startWith(QsChecksTt, playable ? tableMove : NoMove);
  } else if (depth > AllCapturesDepthLimit) {
    const bool usable = tableMove != NoMove && position.isCaptureOrPromotion(tableMove) &&
                        position.isPseudoLegal(tableMove);
    startWith(QsTt, usable ? tableMove : NoMove);
  } else {
    // Deep in quiescence only the exchange on the last move's square is followed.
    startWith(RecaptureTt, NoMove);
    recaptureSquare = lastMoveSquare;
  }
}

MoveSelector::MoveSelector(const Position& pos, Move tableMove,
                           const HistoryTable& historyTable, PieceType capturedType)
    : position(pos), history(historyTable), depth(0) {
  captureThreshold = MidgamePieceValue[capturedType];
  const bool usable = tableMove != NoMove && position.isPseudoLegal(tableMove) &&
                      position.isCapture(tableMove) &&
                      position.exchangeValue(tableMove) > captureThreshold;
  startWith(ProbCutTt, usable ? tableMove : NoMove);
}

// Most valuable victim first, then least valuable attacker; a promotion adds its new piece.
void MoveSelector::scoreCaptures() {
  for (ScoredMove* m = moves; m != end; ++m) {
    m->score = victimValue(position, m->move) - typeOf(position.movedPiece(m->move));
    if (isPromotion(m->move)) m->score += MidgamePieceValue[promotionTypeOf(m->move)];
  }
}

void MoveSelector::scoreQuiets() {
  for (ScoredMove* m = moves; m != end; ++m)
    m->score = history.value(position.movedPiece(m->move), destinationOf(m->move));
}

// Captures that hold material first (by victim, then attacker), then quiet evasions by
// history, then evasions that lose material.
void MoveSelector::scoreEvasions() {
  for (ScoredMove* m = moves; m != end; ++m) {
    const Move move = m->move;
    const Value victim = victimValue(position, move);
    const Piece mover = position.movedPiece(move);
    if (victim < MidgamePieceValue[mover]) {
      const Value exchange = position.exchangeValue(move);
      if (exchange < 0) {
        m->score = exchange - EvasionCaptureOffset;
        continue;
      }
    }
    if (position.isEmpty(destinationOf(move)) && !isEnPassant(move))
      m->score = history.value(mover, destinationOf(move));
    else
      m->score = victim - typeOf(mover) + EvasionCaptureOffset;
  }
}

void MoveSelector::prepareStage() {
  switch (stage) {
    case MainGoodCaptures:
    case QsChecksCaptures:
    case QsCaptures:
    case ProbCutCaptures:
    case Recaptures:
      cur = moves;
      end = generateMoves<GenCaptures>(position, moves);
      scoreCaptures();
      return;

    case MainKillers:
      cur = killers;
      end = killers + 2;
      return;

    case MainGoodQuiets:
      cur = moves;
      end = endQuiets = generateMoves<GenQuiets>(position, moves);
      // The quiets, written upward from the front, stop short of the bad captures stored
      // downward from the back: both are pseudo-legal moves of one position, and no position
      // that can be set up has MaxMoves of them (see the member array).
      assert(endQuiets <= endBadCaptures + 1);
      scoreQuiets();
      end = partitionPositive(moves, endQuiets);
      sortByScore(cur, end);
      return;

    case MainOtherQuiets:
      // cur already stands at the partition boundary.
      end = endQuiets;
      if (depth >= SortAllQuietsDepth) sortByScore(cur, end);
      return;

    case MainBadCaptures:
      // Stored downward from the last entry; handed out in the order they were stored.
      cur = moves + MaxMoves - 1;
      end = endBadCaptures;
      return;

    case EvasionMoves:
      cur = moves;
      end = generateMoves<GenEvasions>(position, moves);
      // With a single evasion there is nothing to order.
      if (end - cur > 1) scoreEvasions();
      return;

    case QsChecksQuietChecks:
      cur = moves;
      end = generateMoves<GenQuietChecks>(position, moves);
      return;

    default:
      // The first stage of the next sequence, or the stop stage itself: the sequence is over.
      // The stop stage keeps a one-entry range so that nextMove never advances past it.
      stage = StageStop;
      cur = moves;
      end = moves + 1;
      return;
  }
}

ScoredMove* MoveSelector::pickBest() {
  ScoredMove* best = cur;
  for (ScoredMove* m = cur + 1; m < end; ++m)
    if (m->score > best->score) best = m;
  std::swap(*cur, *best);
  return cur++;
}

Move MoveSelector::nextMove() {
  while (true) {
    while (cur == end) {
      ++stage;
      prepareStage();
    }

    switch (stage) {
      case MainTt:
      case EvasionTt:
      case QsChecksTt:
      case QsTt:
      case ProbCutTt:
        ++cur;
        return ttMove;

      case MainGoodCaptures: {
        const Move move = pickBest()->move;
        if (move == ttMove) break;
        if (exchangeSign(position, move) >= captureThreshold) return move;
        // Losing captures wait until every quiet move has had its turn.
        (endBadCaptures--)->move = move;
        break;
      }

      case MainKillers: {
        const Move move = (cur++)->move;
        // A killer comes from a sibling position: it may not be playable here, or it may
        // have turned into a capture, which belongs to the capture stages.
        if (move != NoMove && move != ttMove && position.isPseudoLegal(move) &&
            !position.isCapture(move))
          return move;
        break;
      }

      case MainGoodQuiets:
      case MainOtherQuiets: {
        const Move move = (cur++)->move;
        if (move != ttMove && move != killers[0].move && move != killers[1].move) return move;
        break;
      }

      case MainBadCaptures:
        return (cur--)->move;

      case EvasionMoves:
      case QsChecksCaptures:
      case QsCaptures: {
        const Move move = pickBest()->move;
        if (move != ttMove) return move;
        break;
      }

      case ProbCutCaptures: {
        const Move move = pickBest()->move;
        if (move != ttMove && position.exchangeValue(move) > captureThreshold) return move;
        break;
      }

      case Recaptures: {
        const Move move = pickBest()->move;
        if (destinationOf(move) == recaptureSquare) return move;
        break;
      }

      case QsChecksQuietChecks: {
        const Move move = (cur++)->move;
        if (move != ttMove) return move;
        break;
      }

      default:  // StageStop
        return NoMove;
    }
  }
}
