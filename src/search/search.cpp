// The principal-variation alpha-beta search. One skeleton serves the three node kinds; the
// kind is a template parameter, so every test of it is settled at compile time. A node's move
// loop also runs in a split-point mode, a second template parameter, when several threads
// share the node's remaining moves.
#include "search/search.h"

#include <algorithm>
#include <vector>
#include <cstdlib>
#include <mutex>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/search_limits.h"
#include "search/search_context.h"
#include "search/search_evaluation.h"
#include "search/search_rules.h"
#include "search/search_state.h"
#include "search/stop_control.h"
#include "search/tables.h"
#include "search/tt.h"
#include "search/search_worker.h"
#include "search/split_point.h"

namespace {

// Depths in half-plies.
constexpr Depth RazorDepth = 8;               // razoring and the static null move below it
constexpr Depth ProbCutDepth = RazorDepth + 2;
constexpr Depth ProbCutReduction = 8;
constexpr Value ProbCutMargin = 200;
constexpr Depth ThreatDepth = 10;             // a threat connected to a reduction, below it
constexpr Depth NullVerificationDepth = 12;   // a null move's fail high is verified from here
constexpr Depth NullReductionBase = 6;
constexpr Depth NullReductionDivisor = 4;     // plus one half-ply per four of depth
constexpr Depth NullReductionBonus = 2;       // when the evaluation exceeds beta by a pawn
constexpr Depth IidDepthPv = 10;
constexpr Depth IidDepthNonPv = 16;
constexpr Depth IidReductionPv = 4;
constexpr Value IidMargin = 256;
constexpr Depth SingularDepthPv = 12;
constexpr Depth SingularDepthNonPv = 16;
constexpr Depth SingularEntryDepthGap = 6;    // the entry must be at most this much shallower
constexpr Depth ReductionMinDepth = 7;        // late-move reductions from here
constexpr Depth MinReducedDepth = OnePly;
constexpr Depth ExchangePruneDepth = 4;
constexpr Depth HalfPlyExtension = 1;
constexpr Depth FullPlyExtension = 2;
constexpr int MaxQuietsSearched = 64;
constexpr int64_t CurrentMoveReportDelay = 2000;  // milliseconds
// The most of its own nodes a thread makes between two sums of the pool's nodes against the
// "nodes" limit: with n threads the search passes the limit by at most n times this many
// nodes before one of them sees it, plus the nodes each makes before the stop reaches it.
constexpr uint64_t NodeLimitCheckInterval = 1024;

// Values of this size are wins that are not mates: the singular test leaves them alone.
bool isDecisive(Value v) { return v <= -KnownWinValue || v >= KnownWinValue; }

// Sums the engine's nodes against the "nodes" limit and stops the search once they reach it.
// Summing reads every worker's counter, so a worker does it only when its own count reaches
// its checkpoint; the next checkpoint never lies past the limit, so a worker searching alone
// stops at the very node that reaches it. A worker outside a pool counts alone.
void checkNodeLimit(SearchWorker& worker, SearchContext& searchContext) {
  const uint64_t limit = uint64_t(searchContext.request().limits.nodes);
  const uint64_t own = worker.nodes().value();
  const uint64_t total = std::max(searchContext.resources().totalNodes(), own);
  if (total >= limit) {
    searchContext.stop().limitReached();
    return;
  }
  worker.checkNodeLimitAt(own + std::min(limit - total, NodeLimitCheckInterval));
}

// A pawn on the seventh rank may promote: razoring would miss it.
bool hasPawnOnSeventh(const Position& position, Color us) {
  return (position.pieces(us, Pawn) & RankMask[relativeRank(us, Rank7)]) != 0;
}

// Capturing a non-pawn piece that is all the material left on the board enters a pawn ending.
bool entersPawnEnding(const Position& position, Move move) {
  const Piece victim = position.pieceOn(destinationOf(move));
  return kindOf(move) == NormalMove && victim != NoPiece && typeOf(victim) != Pawn &&
         MidgamePieceValue[victim] ==
             position.nonPawnMaterial(White) + position.nonPawnMaterial(Black);
}

// The exchange cannot lose when the victim is worth at least the mover, so none is computed.
bool losesExchange(const Position& position, Move move) {
  return MidgamePieceValue[position.pieceOn(destinationOf(move))] <
             MidgamePieceValue[position.movedPiece(move)] &&
         position.exchangeValue(move) < 0;
}

// Whether a quiet, harmless move at a null-window node out of check is not worth searching:
// late in the move order unless it meets the threat, hopeless even with its kind's best
// recent gain, or losing material near the horizon.
bool pruneQuietMove(const Position& position, const GainTable& gains,
                    const SearchStackEntry* entry, Move move, Depth depth, Depth newDepth,
                    int moveCount, Move threatMove, Value beta) {
  // Late quiet moves, unless one of them meets the threat.
  if (moveCount >= futilityMoveCount(depth) &&
      (threatMove == NoMove || !refutesThreat(position, move, threatMove)))
    return true;

  // Futility: even the move kind's best recent gain cannot reach beta.
  const Depth predictedDepth = newDepth - reduction(false, depth, moveCount);
  const Value futilityValue =
      entry->staticEval + entry->staticMargin + futilityMargin(predictedDepth, moveCount) +
      gains.gain(position.movedPiece(move), destinationOf(move));
  if (futilityValue < beta) return true;

  // Near the horizon a move that loses material is not worth a search.
  return predictedDepth < ExchangePruneDepth && losesExchange(position, move);
}

// What a node's move loop works on and leaves behind. A node fills it before its loop and
// reads the result after it; a worker joining a split point fills it from the split point,
// with its own copies of the position and the stack entry. What either may leave out starts
// as a loop with nothing searched yet.
struct MoveLoop {
  SearchWorker& worker;
  Position& position;
  SearchStackEntry* entry;
  MoveSelector& selector;
  const CheckContext& context;
  Value alpha;
  Value beta;
  Depth depth;
  bool inCheck;
  Move tableMove = NoMove;
  Value tableValue = NoValue;
  bool singularNode = false;
  Move threatMove = NoMove;
  Value bestValue = -InfiniteValue;
  Move bestMove = NoMove;
  int moveCount = 0;
  // Quiet moves searched, for the history once one of them refutes the node; none are kept
  // at a split point.
  Move* quietsSearched = nullptr;
  int quietCount = 0;
  // The node the loop shares with other workers; null when the loop is the node's own.
  SplitPoint* splitPoint = nullptr;
};

// Whether the loop searches `move` at all: never the excluded move; at the root only the
// moves from the current line on (earlier lines are done); where moves are counted only once
// known legal (PV nodes and split points), only legal ones. A null-window node of its own
// counts pruned moves too and tests legality as late as possible.
template <NodeKind Kind, bool AtSplitPoint>
bool isSearchable(const MoveLoop& node, Move move) {
  if (move == node.entry->excluded) return false;
  if constexpr (Kind == RootNode) {
    const RootState& root = node.worker.rootState();
    const std::vector<RootMove>& rootMoves = root.moves;
    if (std::find(rootMoves.begin() + root.lineIndex, rootMoves.end(), move) ==
        rootMoves.end())
      return false;
  }
  if (Kind != NonPvNode || AtSplitPoint) return node.position.isLegal(move, node.context.pinned);
  return true;
}

// Whether the node's loop is over before its next move: refuted, refuted above, or stopped.
bool loopIsOver(const MoveLoop& node) {
  return node.bestValue >= node.beta || cutoffAbove(node.worker) ||
         node.worker.engine().stop().stopped();
}

// The next move of a node the loop does not share, counted; NoMove when the loop is over.
template <NodeKind Kind>
Move takeOwnMove(MoveLoop& node) {
  Move move;
  while (!loopIsOver(node) && (move = node.selector.nextMove()) != NoMove) {
    if (!isSearchable<Kind, false>(node, move)) continue;
    ++node.moveCount;
    return move;
  }
  return NoMove;
}

// The next move of a shared node for this worker, counted in the split point's count;
// NoMove when the loop is over. Under the split point's lock, so that every move goes to
// exactly one worker; the loop's best value and window come up to date with the other
// workers' results on the way.
template <NodeKind Kind>
Move takeSharedMove(MoveLoop& node) {
  SplitPoint& splitPoint = *node.splitPoint;
  std::lock_guard<std::mutex> guard(splitPoint.lock);
  node.bestValue = splitPoint.bestValue;
  node.alpha = splitPoint.alpha.load(std::memory_order_relaxed);
  Move move;
  while (!loopIsOver(node) && (move = node.selector.nextMove()) != NoMove) {
    if (!isSearchable<Kind, true>(node, move)) continue;
    node.moveCount = ++splitPoint.moveCount;
    return move;
  }
  return NoMove;
}

// What a searched move leaves behind: at the root its score and line (one that fell short
// sorts last; nothing of a stopped search is kept), and the node's best value, best move and
// window. At a split point the best is the split point's, and a move that reaches beta marks
// it refuted; a result found below a refuted split point is worthless. Returns whether the
// split point is refuted, so that the worker's loop ends at once.
template <NodeKind Kind, bool AtSplitPoint>
bool recordResult(MoveLoop& node, Move move, Value value, bool isFirst) {
  constexpr bool IsPv = Kind != NonPvNode;
  SearchContext& searchContext = node.worker.engine();

  if (Kind == RootNode && !searchContext.stop().stopped()) {
    RootState& root = node.worker.rootState();
    RootMove& rootMove = *std::find(root.moves.begin(), root.moves.end(), move);
    if (isFirst || value > node.alpha) {
      rootMove.score = value;
      rootMove.readLineFromTable(node.worker, node.position);
      if (!isFirst && searchContext.request().searchedLines() == 1) ++root.bestMoveChanges;
    } else {
      rootMove.score = -InfiniteValue;
    }
  }

  if (value <= node.bestValue || (AtSplitPoint && cutoffAbove(node.worker))) return false;
  node.bestValue = value;
  node.bestMove = move;
  if (IsPv && value > node.alpha && value < node.beta) node.alpha = value;
  if constexpr (AtSplitPoint) {
    SplitPoint& splitPoint = *node.splitPoint;
    splitPoint.bestValue = value;
    splitPoint.bestMove = move;
    splitPoint.alpha.store(node.alpha, std::memory_order_relaxed);
    if (value >= node.beta) {
      splitPoint.cutoff.store(true, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

// The same for a shared node, under the split point's lock, measured against what the other
// workers have found meanwhile.
template <NodeKind Kind>
bool publishSharedResult(MoveLoop& node, Move move, Value value, bool isFirst) {
  SplitPoint& splitPoint = *node.splitPoint;
  std::lock_guard<std::mutex> guard(splitPoint.lock);
  node.bestValue = splitPoint.bestValue;
  node.alpha = splitPoint.alpha.load(std::memory_order_relaxed);
  return recordResult<Kind, true>(node, move, value, isFirst);
}

// Offers the node's remaining moves to idle workers: publishes the loop's state in the
// owner's next free split point and lets the threads layer book helpers. When somebody came,
// every move is done or the node is refuted or stopped when this returns, and the loop's best
// value and move are the split point's; otherwise nothing changed and the loop goes on alone.
template <NodeKind Kind>
void split(MoveLoop& node) {
  SearchWorker& owner = node.worker;

  // 1. A worker with all its split points live searches on alone.
  const int owned = owner.ownedSplitPoints();
  if (owned >= SearchWorker::MaxSplitPointsPerThread) return;

  // 2. The node, published in the next free split point. No other worker looks at it before
  //    it is booked, and every worker that worked at this entry before has left it.
  SplitPoint& splitPoint = owner.ownedSplitPoint(owned);
  splitPoint.position = &node.position;
  splitPoint.stackEntry = node.entry;
  splitPoint.depth = node.depth;
  splitPoint.beta = node.beta;
  splitPoint.nodeKind = Kind;
  splitPoint.owner = &owner;
  splitPoint.threatMove = node.threatMove;
  splitPoint.selector = &node.selector;
  splitPoint.parentSplit = owner.currentSplitPoint();
  splitPoint.workerMask.store(0, std::memory_order_relaxed);
  splitPoint.alpha.store(node.alpha, std::memory_order_relaxed);
  splitPoint.bestValue = node.bestValue;
  splitPoint.bestMove = node.bestMove;
  splitPoint.moveCount = node.moveCount;
  splitPoint.cutoff.store(false, std::memory_order_relaxed);

  // 3. Shared: back once every worker has left, the owner's own share included.
  if (!owner.nodeSharing()->shareMoves(owner, splitPoint)) return;
  node.bestValue = splitPoint.bestValue;
  node.bestMove = splitPoint.bestMove;
}

// The move loop of a node of kind Kind. With AtSplitPoint it continues the loop of a node
// that several workers share: the moves come from the node's selector under the split point's
// lock and are counted only once they are known legal; the table move plays no part and no
// move is tested for singularity; the window, the best value and the best move are the split
// point's, brought up to date whenever the lock is taken. The owner alone updates the killers,
// the history and the table afterwards.
template <NodeKind Kind, bool AtSplitPoint, EvaluationKind Eval>
void searchMoves(MoveLoop& node) {
  constexpr bool IsRoot = Kind == RootNode;
  constexpr bool IsPv = Kind != NonPvNode;

  SearchWorker& worker = node.worker;
  Position& position = node.position;
  SearchStackEntry* const entry = node.entry;
  const CheckContext& context = node.context;
  const Depth depth = node.depth;
  const Value beta = node.beta;
  Value& alpha = node.alpha;
  SearchContext& searchContext = worker.engine();
  TranspositionTable& table = searchContext.resources().table();
  const EvaluationCaches caches = worker.evaluationCaches();
  UndoInfo record;

  for (;;) {
    // 1. The next move, counted; none once the node is refuted, here or above, or stopped.
    const Move move = AtSplitPoint ? takeSharedMove<Kind>(node) : takeOwnMove<Kind>(node);
    if (move == NoMove) break;
    const int moveCount = node.moveCount;
    const bool isFirst = IsPv && moveCount == 1;

    // 2. At the root, the timer's first-move rule and, after a while, the move being searched.
    //    Both belong to the engine's own root, which a thread deepening on its own never
    //    searches.
    if (IsRoot && (worker.isMainThread() || AtSplitPoint)) {
      searchContext.stop().searchingFirstRootMove(moveCount == 1);
      if (worker.isMainThread() && searchContext.elapsed() > CurrentMoveReportDelay)
        searchContext.resources().reporter().currentMove(
            depth / OnePly, move, moveCount + int(searchContext.root().lineIndex),
            searchContext.request().chess960);
    }

    // 3. Extensions. Checks, castling, passed-pawn pushes and captures into a pawn ending are
    //    dangerous: never pruned nor reduced. A PV node extends them by a ply; a null-window
    //    node extends only safe checks, by half a ply.
    const bool givesCheck = position.givesCheck(move, context);
    const bool captureOrPromotion = position.isCaptureOrPromotion(move);
    const bool dangerous = givesCheck || isCastling(move) ||
                           isPassedPawnPush(position, move) || entersPawnEnding(position, move);
    Depth extension = 0;
    if (IsPv)
      extension = dangerous ? FullPlyExtension : 0;
    else if (givesCheck && !losesExchange(position, move))
      extension = HalfPlyExtension;

    // 4. A table move that fails high while every other move, searched shallower against a
    //    slightly lower bound, fails low is singular: extend it.
    if (!AtSplitPoint && node.singularNode && extension == 0 && move == node.tableMove &&
        position.isLegal(move, context.pinned) && !isDecisive(node.tableValue)) {
      const Value singularBeta = node.tableValue - depth;
      entry->excluded = move;
      entry->noNullMove = true;
      const Value value = search<NonPvNode, Eval>(worker, position, entry, singularBeta - 1,
                                                  singularBeta, depth / 2);
      entry->excluded = NoMove;
      entry->noNullMove = false;
      if (value < singularBeta) extension = FullPlyExtension;
    }
    const Depth newDepth = depth - OnePly + extension;

    // 5. Pruning of quiet moves at null-window nodes, unless every move so far was mated.
    if (!IsPv && !captureOrPromotion && !dangerous && move != node.tableMove && !node.inCheck &&
        (node.bestValue > MatedInMaxPlyValue || node.bestValue == -InfiniteValue) &&
        pruneQuietMove(position, worker.gains(), entry, move, depth, newDepth, moveCount,
                       node.threatMove, beta))
      continue;

    // 6. Legality, late at a null-window node of its own: an illegal move is uncounted again.
    if (!IsPv && !AtSplitPoint && !position.isLegal(move, context.pinned)) {
      --node.moveCount;
      continue;
    }

    // 7. Make the move. At a split point the window is the one the other workers have
    //    narrowed it to so far.
    entry->moveMade = move;
    if constexpr (AtSplitPoint) {
      alpha = node.splitPoint->alpha.load(std::memory_order_relaxed);
    } else if (!captureOrPromotion && node.quietCount < MaxQuietsSearched) {
      node.quietsSearched[node.quietCount++] = move;
    }
    prepareChild<Eval>(worker, position, move, entry->ply);
    makeSearchMove(position, move, record, context, givesCheck, caches, table, worker.nodes());

    // 8. Late quiet moves are first searched shallower; a fail high is searched again.
    Value value = -InfiniteValue;
    bool fullDepthSearch = !isFirst;
    if (!isFirst && depth >= ReductionMinDepth && !captureOrPromotion && !dangerous &&
        move != entry->killerMoves[0] && move != entry->killerMoves[1]) {
      const Depth reductionDepth = reduction(IsPv, depth, moveCount);
      entry->reductionApplied = reductionDepth;
      value = -search<NonPvNode, Eval>(worker, position, entry + 1, -(alpha + 1), -alpha,
                                       std::max(newDepth - reductionDepth, MinReducedDepth));
      fullDepthSearch = value > alpha && reductionDepth != 0;
      entry->reductionApplied = 0;
    }

    // 9. Full depth with a null window.
    if (fullDepthSearch)
      value = newDepth < OnePly
                  ? -quiescence<false, Eval>(worker, position, entry + 1, -(alpha + 1), -alpha, 0)
                  : -search<NonPvNode, Eval>(worker, position, entry + 1, -(alpha + 1), -alpha,
                                             newDepth);

    // 10. The first move, and any later one that lands inside the window, get the full
    //     window.
    if (IsPv && (isFirst || (value > alpha && value < beta)))
      value = newDepth < OnePly
                  ? -quiescence<true, Eval>(worker, position, entry + 1, -beta, -alpha, 0)
                  : -search<PvNode, Eval>(worker, position, entry + 1, -beta, -alpha, newDepth);

    position.unmakeMove(move);

    // 11. The result. A worker at a refuted split point leaves at once.
    if constexpr (AtSplitPoint) {
      if (publishSharedResult<Kind>(node, move, value, isFirst)) break;
    } else {
      recordResult<Kind, false>(node, move, value, isFirst);
    }

    // 12. Idle workers may take over the remaining moves. The loop goes on afterwards: after
    //     a real split the selector is empty or the node is done, and when nobody could be
    //     booked the remaining moves are still ours.
    if (!AtSplitPoint && worker.nodeSharing() && !loopIsOver(node) &&
        worker.nodeSharing()->splitAvailable(worker, depth))
      split<Kind>(node);
  }
}

// A worker's share of the moves of the split point's node, on its own copies.
template <NodeKind Kind, EvaluationKind Eval>
void searchSplitPointMoves(SearchWorker& worker, SplitPoint& splitPoint, Position& position,
                           SearchStackEntry* entry) {
  // A PV split point's node counts towards this worker's selective depth.
  if (Kind != NonPvNode) worker.reachedPly(entry->ply);

  const CheckContext context(position);
  MoveLoop node{.worker = worker,
                .position = position,
                .entry = entry,
                .selector = *splitPoint.selector,
                .context = context,
                .alpha = -InfiniteValue,  // both read under the lock with the first move
                .beta = splitPoint.beta,
                .depth = splitPoint.depth,
                .inCheck = position.inCheck(),
                .threatMove = splitPoint.threatMove,
                .splitPoint = &splitPoint};
  searchMoves<Kind, true, Eval>(node);
}

// The split point's node kind, settled once for the worker's share.
template <EvaluationKind Eval>
void searchSplitPointMoves(SearchWorker& worker, SplitPoint& splitPoint, Position& position,
                           SearchStackEntry* entry) {
  switch (splitPoint.nodeKind) {
    case RootNode:
      searchSplitPointMoves<RootNode, Eval>(worker, splitPoint, position, entry);
      break;
    case PvNode:
      searchSplitPointMoves<PvNode, Eval>(worker, splitPoint, position, entry);
      break;
    case NonPvNode:
      searchSplitPointMoves<NonPvNode, Eval>(worker, splitPoint, position, entry);
      break;
  }
}

}  // namespace

template <NodeKind Kind, EvaluationKind Eval>
Value search(SearchWorker& worker, Position& position, SearchStackEntry* entry, Value alpha,
             Value beta, Depth depth) {
  constexpr bool IsRoot = Kind == RootNode;
  constexpr bool IsPv = Kind != NonPvNode;
  constexpr Depth IidDepth = IsPv ? IidDepthPv : IidDepthNonPv;
  constexpr Depth SingularDepth = IsPv ? SingularDepthPv : SingularDepthNonPv;

  const Value oldAlpha = alpha;
  const bool inCheck = position.inCheck();
  const Color us = position.sideToMove();
  SearchContext& searchContext = worker.engine();
  TranspositionTable& table = searchContext.resources().table();
  Move threatMove = NoMove;
  UndoInfo record;

  // 1. Set-up. This node's entry, and the children's: a child starts with nothing excluded,
  //    the null move allowed and no reduction; killers two plies down from an unrelated
  //    branch go.
  entry->ply = entry[-1].ply + 1;
  entry->moveMade = NoMove;
  entry[1].excluded = NoMove;
  entry[1].noNullMove = false;
  entry[1].reductionApplied = 0;
  entry[2].killerMoves[0] = entry[2].killerMoves[1] = NoMove;
  if (IsPv) worker.reachedPly(entry->ply);

  // 2. Reasons not to search. The node limit: whoever reaches it stops the whole search.
  const bool nodeLimitCheckDue =
      searchContext.request().limits.nodes != 0 && worker.nodeLimitCheckDue();
  if (nodeLimitCheckDue)
    checkNodeLimit(worker, searchContext);

  if (!IsRoot) {
    // A stopped search unwinds; the caller discards this value.
    if (searchContext.stop().stopped()) return DrawValue;

    // Draws by rule, and the end of the stack.
    if (position.isDraw() || entry->ply > MaxPly) return DrawValue;

    // No mate found from here can be shorter than one already found closer to the root.
    alpha = std::max(matedIn(entry->ply), alpha);
    beta = std::min(mateIn(entry->ply + 1), beta);
    if (alpha >= beta) return alpha;
  }

  // 3. The table. A search that excludes a move has its own key, so that its result is never
  //    taken for the node's.
  const Key key = position.positionKey() ^ (entry->excluded != NoMove ? ExclusionKey : 0);
  TableEntry* tableEntry = table.probe(key);
  Move tableMove = NoMove;
  if constexpr (IsRoot) {
    const RootState& rootState = worker.rootState();
    tableMove = rootState.moves[rootState.lineIndex].line[0];
  } else if (tableEntry) {
    tableMove = tableEntry->move();
  }
  Value tableValue = tableEntry ? fromTableValue(tableEntry->value(), entry->ply) : NoValue;

  // Table cut-off: at a PV node only from an exact entry deep enough, at a null-window node
  // from any deep enough bound on the right side of beta, and from any mate beyond it.
  if (!IsRoot && tableEntry &&
      (IsPv ? tableEntry->depth() >= depth && tableEntry->bound() == ExactBound
            : tableCutsOff(*tableEntry, tableValue, beta, depth))) {
    table.touch(tableEntry);
    entry->moveMade = tableMove;
    if (tableValue >= beta && tableMove != NoMove && !position.isCaptureOrPromotion(tableMove))
      updateKillers(*entry, tableMove);
    return tableValue;
  }

  // 4. Static evaluation, from the table when it has one; the refined value also believes an
  //    entry's bound where it says more than the evaluation. An entry without an evaluation
  //    out of check (torn, or another position's) counts as none.
  Value refinedValue = -InfiniteValue;
  if (inCheck) {
    entry->staticEval = entry->staticMargin = NoValue;
  } else if (tableEntry && tableEntry->staticEval() != NoValue) {
    entry->staticEval = clampStaticEval(tableEntry->staticEval());
    entry->staticMargin = tableEntry->staticMargin();
    const Value eval = entry->staticEval;
    refinedValue = (tableEntry->hasLowerBound() && tableValue >= eval) ||
                           (tableEntry->hasUpperBound() && tableValue < eval)
                       ? tableValue
                       : eval;
  } else {
    entry->staticEval =
        clampStaticEval(staticEvaluation<Eval>(worker, position, entry->ply, entry->staticMargin));
    table.store(key, NoValue, NoBound, NoDepth, NoMove, entry->staticEval, entry->staticMargin);
    refinedValue = entry->staticEval;
  }

  // Learn how much the quiet move that led here changed the evaluation.
  recordEvalGain(worker.gains(), position, entry);

  if (!IsPv && !inCheck && isOrdinaryBound(beta)) {
    // 5. Forward pruning, at null-window nodes out of check with an ordinary beta.
    // Razoring: far below beta near the horizon, with no promotion coming, only a capture
    // could help; if the quiescence search finds none, give up.
    if (depth < RazorDepth && refinedValue + razorMargin(depth) < beta && tableMove == NoMove &&
        !hasPawnOnSeventh(position, us)) {
      const Value razorBeta = beta - razorMargin(depth);
      const Value value =
          quiescence<false, Eval>(worker, position, entry, razorBeta - 1, razorBeta, 0);
      if (value < razorBeta) return value;
    }

    // Static null move: so far above beta near the horizon that no reply will matter.
    // Without pieces zugzwang is too likely.
    if (!entry->noNullMove && depth < RazorDepth && position.nonPawnMaterial(us) &&
        refinedValue - futilityMargin(depth, 0) >= beta)
      return refinedValue - futilityMargin(depth, 0);

    // Null move: if passing still fails high, a real move will too.
    if (!entry->noNullMove && depth > OnePly && refinedValue >= beta &&
        position.nonPawnMaterial(us)) {
      entry->moveMade = NullMove;
      Depth reduction = NullReductionBase + depth / NullReductionDivisor;
      if (refinedValue - PawnValueMidgame > beta) reduction += NullReductionBonus;

      NullMoveBackup backup;
      prepareNullChild<Eval>(worker, entry->ply);
      position.makeNullMove(backup);
      table.prefetch(position.positionKey());
      entry[1].noNullMove = true;
      Value nullValue =
          depth - reduction < OnePly
              ? -quiescence<false, Eval>(worker, position, entry + 1, -beta, -alpha, 0)
              : -search<NonPvNode, Eval>(worker, position, entry + 1, -beta, -alpha,
                                         depth - reduction);
      entry[1].noNullMove = false;
      position.unmakeNullMove(backup);

      if (nullValue >= beta) {
        // A mate found after passing is not proven: claim beta only.
        if (nullValue >= MateInMaxPlyValue) nullValue = beta;
        if (depth < NullVerificationDepth) return nullValue;

        // Deep down zugzwang costs too much: verify with a reduced search that may not pass.
        entry->noNullMove = true;
        const Value value =
            search<NonPvNode, Eval>(worker, position, entry, alpha, beta, depth - reduction);
        entry->noNullMove = false;
        if (value >= beta) return nullValue;
      } else {
        // The opponent's answer to passing is the threat. If the reduced move that led here
        // made it possible, fail low so that the parent searches that move to full depth.
        threatMove = entry[1].moveMade;
        if (depth < ThreatDepth && entry[-1].reductionApplied != 0 && threatMove != NoMove &&
            connectedMoves(position, entry[-1].moveMade, threatMove))
          return beta - 1;
      }
    }

    // ProbCut: a good capture that beats beta by a margin at a much reduced depth very
    // likely beats it at full depth.
    if (depth >= ProbCutDepth && !entry->noNullMove && entry->excluded == NoMove) {
      const Value probBeta = beta + ProbCutMargin;
      const Depth probDepth = depth - ProbCutReduction;
      MoveSelector selector(position, tableMove, worker.history(),
                            position.capturedPieceType());
      const CheckContext context(position);
      Move move;
      while ((move = selector.nextMove()) != NoMove) {
        if (!position.isLegal(move, context.pinned)) continue;
        entry->moveMade = move;
        prepareChild<Eval>(worker, position, move, entry->ply);
        makeSearchMove(position, move, record, context, position.givesCheck(move, context),
                       worker.evaluationCaches(), table, worker.nodes());
        const Value value = -search<NonPvNode, Eval>(worker, position, entry + 1, -probBeta,
                                                     -probBeta + 1, probDepth);
        position.unmakeMove(move);
        if (value >= probBeta) return value;
      }
    }
  }

  // 6. Internal iterative deepening: without a table move, a shallower search finds one.
  if (depth >= IidDepth && tableMove == NoMove &&
      (IsPv || (!inCheck && entry->staticEval + IidMargin >= beta))) {
    entry->noNullMove = true;
    if (IsPv)
      search<PvNode, Eval>(worker, position, entry, alpha, beta, depth - IidReductionPv);
    else
      search<NonPvNode, Eval>(worker, position, entry, alpha, beta, depth / 2);
    entry->noNullMove = false;
    tableEntry = table.probe(key);
    tableMove = tableEntry ? tableEntry->move() : NoMove;
    tableValue = tableEntry ? fromTableValue(tableEntry->value(), entry->ply) : NoValue;
  }

  // 7. The moves, best guesses first.
  MoveSelector selector(position, tableMove, depth, worker.history(), entry->killerMoves,
                        entry->staticEval, IsPv ? -InfiniteValue : beta);
  const CheckContext context(position);

  // A node whose table move was a deep enough fail high may find that move singular.
  const bool singularNode = !IsRoot && depth >= SingularDepth && tableMove != NoMove &&
                            entry->excluded == NoMove && tableEntry &&
                            tableEntry->hasLowerBound() &&
                            tableEntry->depth() >= depth - SingularEntryDepthGap;

  Move quietsSearched[MaxQuietsSearched];
  MoveLoop node{.worker = worker,
                .position = position,
                .entry = entry,
                .selector = selector,
                .context = context,
                .alpha = alpha,
                .beta = beta,
                .depth = depth,
                .inCheck = inCheck,
                .tableMove = tableMove,
                .tableValue = tableValue,
                .singularNode = singularNode,
                .threatMove = threatMove,
                .quietsSearched = quietsSearched};
  searchMoves<Kind, false, Eval>(node);
  alpha = node.alpha;
  Value bestValue = node.bestValue;
  const Move bestMove = node.bestMove;
  const int moveCount = node.moveCount;

  // 8. After the loop. No legal move: mate or stalemate (or only the excluded move).
  if (moveCount == 0)
    return entry->excluded != NoMove ? alpha : inCheck ? matedIn(entry->ply) : DrawValue;

  // Every move pruned. Pruning runs before the legality test, so a stalemated side may get
  // here: that is a draw, not a fail low.
  if (bestValue == -InfiniteValue) {
    if (!IsPv && legalMoveCount(position) == 0) return DrawValue;
    bestValue = alpha;
  }

  // An aborted search stores nothing.
  if (searchContext.stop().stopped() || cutoffAbove(worker)) return bestValue;

  const BoundKind bound = resultBound(bestValue, oldAlpha, beta);
  table.store(key, toTableValue(bestValue, entry->ply), bound, depth,
              bound == UpperBound ? NoMove : bestMove, entry->staticEval, entry->staticMargin);

  // A quiet refutation teaches the killers and the history.
  if (bestValue >= beta && bestMove != NoMove && !position.isCaptureOrPromotion(bestMove) &&
      !inCheck)
    recordQuietCutoff(worker.history(), position, *entry, bestMove, depth, quietsSearched,
                      node.quietCount);

  return bestValue;
}

#define QUENMOOR_SEARCH_FORMS(Eval)                                                            \
  template Value search<RootNode, Eval>(SearchWorker&, Position&, SearchStackEntry*, Value,     \
                                        Value, Depth);                                          \
  template Value search<PvNode, Eval>(SearchWorker&, Position&, SearchStackEntry*, Value, Value, \
                                      Depth);                                                   \
  template Value search<NonPvNode, Eval>(SearchWorker&, Position&, SearchStackEntry*, Value,    \
                                         Value, Depth);
QUENMOOR_SEARCH_FORMS(EvaluationKind::Classic)
QUENMOOR_SEARCH_FORMS(EvaluationKind::Network)
#undef QUENMOOR_SEARCH_FORMS

void searchAtSplitPoint(SearchWorker& worker, SplitPoint& splitPoint) {
  // 1. Own copies: the position, evaluated with this worker's caches, and a whole search stack
  //    with the node's entry, its parent's and its two children's at the node's own ply, so
  //    that the subtree below has every entry it may reach. The split point's node is fixed
  //    while it is live, and the owner works on copies of its own too.
  Position position(*splitPoint.position);
  SearchStackEntry stack[SearchStackSize] = {};
  const int ply = splitPoint.stackEntry->ply;
  std::copy(splitPoint.stackEntry - 1, splitPoint.stackEntry + 3, stack + ply - 1);
  SearchStackEntry* const entry = stack + ply;

  // 2. The node's moves, shared with the others there, under the search's evaluation. The
  //    network's accumulators of this line start afresh at the node, on a stack of their own:
  //    the worker may have a line of its own waiting below.
  if (worker.engine().request().settings.evaluation == EvaluationKind::Network) {
    const AccumulatorStacks::Nested nested(worker.accumulators());
    nested.stack().anchor(worker.engine().resources().network(), position, ply);
    searchSplitPointMoves<EvaluationKind::Network>(worker, splitPoint, position, entry);
  } else {
    searchSplitPointMoves<EvaluationKind::Classic>(worker, splitPoint, position, entry);
  }
}
