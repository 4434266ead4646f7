#include "search/iterative_deepening.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "board/random.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_limits.h"
#include "search/search_reporter.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/stop_control.h"
#include "search/time_manager.h"
#include "search/search_worker.h"

namespace {

// The score of a root move the running root search has not reached yet: below every score it
// can give.
constexpr Value NotReached = -InfiniteValue - 1;

// Iterations are counted in plies; the root search takes half-plies.
constexpr int LastDepth = MaxPly;

// After this long every aspiration result is reported, bounds included, so that a long
// re-search does not leave the interface without news.
constexpr int64_t ReportBoundsAfter = 2000;

// Best-move changes count from this depth on; the first iterations change their mind freely.
constexpr int FirstChangeCountDepth = 3;
// A best move no other move comes within this margin of is played without more thought.
constexpr Value EasyMoveMargin = 336;
constexpr int EasyMoveReduction = 3;  // plies

// Skill: a candidate line may trail the one above it by at most this much.
constexpr Value BlunderMargin = 336;
// The random spread between candidates is at most a pawn (198) and at most the spread of
// their scores.
constexpr Value MaxVariance = 198;
constexpr int WeaknessAtLevelZero = 120;
constexpr int WeaknessPerLevel = 2;
// The skill generator is advanced by the clock's milliseconds modulo this before each choice,
// so that games differ.
constexpr int64_t SkillClockDraws = 50;

bool withinNarrowLimit(Value v) {
  return v >= -AspirationWindow::NarrowLimit && v <= AspirationWindow::NarrowLimit;
}

// A search of the root under the evaluation the search was asked for; the network's
// accumulators start from the root.
template <NodeKind Kind>
Value searchFromRoot(SearchWorker& worker, Position& rootPosition, SearchStackEntry* root,
                     Value alpha, Value beta, Depth depth) {
  const SearchContext& searchContext = worker.engine();
  if (searchContext.request().settings.evaluation == EvaluationKind::Classic)
    return search<Kind, EvaluationKind::Classic>(worker, rootPosition, root, alpha, beta, depth);
  worker.accumulators().current().anchor(searchContext.resources().network(), rootPosition,
                                            root[-1].ply + 1);
  return search<Kind, EvaluationKind::Network>(worker, rootPosition, root, alpha, beta, depth);
}

}  // namespace

AspirationWindow AspirationWindow::around(Value previous, int depth) {
  AspirationWindow window;
  if (depth >= FirstNarrowDepth && withinNarrowLimit(previous)) {
    window.alpha = previous - InitialDelta;
    window.beta = previous + InitialDelta;
  }
  return window;
}

void AspirationWindow::failHigh(Value result) {
  beta += delta;
  delta += delta / 2;
  if (!withinNarrowLimit(result)) *this = AspirationWindow{.delta = delta};
}

void AspirationWindow::failLow(Value result) {
  alpha -= delta;
  delta += delta / 2;
  if (!withinNarrowLimit(result)) *this = AspirationWindow{.delta = delta};
}

Move pickWeakMove(SearchContext& searchContext) {
  const std::vector<RootMove>& rootMoves = searchContext.root().moves;
  const SearchRequest& request = searchContext.request();
  const int skillLevel = request.settings.skillLevel;

  // 1. One generator for the life of the engine; the clock decides how far it is advanced,
  //    so that the same position is not always answered with the same weak move.
  RandomGenerator& generator = searchContext.resources().skillGenerator();
  for (int64_t skip = nowMilliseconds() % SkillClockDraws; skip > 0; --skip) generator.next();

  // 2. The candidates are the searched lines. The spread of their scores, capped at a pawn,
  //    sets the size of the random push; the lower the level, the more of its deficit to the
  //    best line a weaker line is forgiven.
  const size_t candidates = std::min(request.searchedLines(), rootMoves.size());
  if (candidates == 0) return NoMove;
  const Value best = rootMoves[0].score;
  const Value variance = std::min(best - rootMoves[candidates - 1].score, MaxVariance);
  const int weakness = WeaknessAtLevelZero - WeaknessPerLevel * skillLevel;

  // 3. The highest pushed score wins; equal ones keep the better-ranked line.
  Value highest = -InfiniteValue;
  Move chosen = NoMove;
  for (size_t i = 0; i < candidates; ++i) {
    Value score = rootMoves[i].score;
    // A line far below the one before it, and so every line after it, would be a blunder.
    if (i > 0 && rootMoves[i - 1].score > score + BlunderMargin) break;

    // The lines are sorted, so best - score is never negative, and neither is the push.
    const int random = int(uint32_t(generator.next()) % uint32_t(weakness));
    score += (weakness * (best - score) + variance * random) / 128;

    if (score > highest) {
      highest = score;
      chosen = rootMoves[i].line[0];
    }
  }
  return chosen;
}

InfoReport reportFigures(const SearchContext& searchContext, int64_t elapsed) {
  InfoReport report;
  report.elapsed = elapsed;
  report.selectiveDepth = searchContext.resources().selectiveDepth();
  report.nodes = searchContext.resources().totalNodes();
  report.chess960 = searchContext.request().chess960;
  return report;
}

ReportedLine reportedLine(const RootMove& rootMove, int depth, Value score) {
  ReportedLine line;
  line.depth = depth;
  line.score = score;
  for (int j = 0; j < RootMove::LineCapacity && rootMove.line[j] != NoMove; ++j)
    line.moves.push_back(rootMove.line[j]);
  return line;
}

InfoReport infoReport(const SearchContext& searchContext, const RootState& root, int depth,
                      int previousDepth, const AspirationWindow& window, int64_t elapsed) {
  InfoReport report = reportFigures(searchContext, elapsed);
  const size_t shown = std::min(searchContext.request().shownLines(), root.moves.size());
  for (size_t i = 0; i < shown; ++i) {
    // Lines up to the current one have been searched in this iteration; the others still show
    // the previous one, which at depth 1 does not exist.
    const bool updated = i <= root.lineIndex;
    if (!updated && depth == 1) continue;
    const RootMove& rootMove = root.moves[i];
    ReportedLine& line = report.lines.emplace_back(
        reportedLine(rootMove, updated ? depth : previousDepth,
                     updated ? rootMove.score : rootMove.prevScore));
    // Only the line just searched can have fallen out of its window.
    if (i == root.lineIndex) {
      line.alpha = window.alpha;
      line.beta = window.beta;
    }
  }
  return report;
}

namespace {

// What one deepening loop works on, the main thread's or a helper's: its worker's root, the
// search stack under it and what the last iteration left.
struct Deepening {
  Deepening(SearchWorker& worker, Position& rootPosition)
      : worker(worker),
        rootPosition(rootPosition),
        searchContext(worker.engine()),
        rootState(worker.rootState()) {
    stack[0].moveMade = NullMove;
    rootState.bestMoveChanges = 0;
    rootState.completedDepth = 0;
  }
  Deepening(const Deepening&) = delete;
  Deepening& operator=(const Deepening&) = delete;

  // Whether the loop is over before an iteration at `depth`: past the deepest ply or past the
  // depth limit. The depth limit itself is still searched, and a limit below one ply still gets
  // its one iteration, so that the answer is a searched move.
  bool pastLastDepth(int depth) const {
    const int limit = searchContext.request().limits.depth;
    return depth > LastDepth || (limit != 0 && depth > std::max(limit, 1));
  }

  // A completed iteration is this root's answer so far.
  void recordIteration(int depth) {
    if (searchContext.stop().stopped()) return;
    rootState.completedDepth = depth;
    rootState.completedBest = rootState.moves[0];
  }

  SearchWorker& worker;
  Position& rootPosition;
  SearchContext& searchContext;
  RootState& rootState;
  // The search stack: the root's parent is a sentinel that "made" a null move, so the root
  // records no evaluation gain; the root itself uses entry 1.
  SearchStackEntry stack[SearchStackSize] = {};
  SearchStackEntry* const root = &stack[1];
  // The result of the last root search, and the best-move changes of the iteration before
  // the last one.
  Value bestValue = -InfiniteValue;
  int previousChanges = 0;
  // The scores the moves not yet reached had before the running root search.
  std::vector<Value> earlierScores;
};

// The main thread's part in an iteration, which a helper leaves out: it reports each result
// that the interface should see and tells the timer when the best move fails low.
class LeadingTheSearch {
 public:
  explicit LeadingTheSearch(Deepening& loop) : loop(loop) {}

  // A result of the root search at `depth` in `window`, exact or a bound.
  void rootResult(int depth, const AspirationWindow& window, bool exact) const {
    const SearchContext& searchContext = loop.searchContext;
    const int64_t elapsed = searchContext.elapsed();
    if (exact || elapsed > ReportBoundsAfter)
      searchContext.resources().reporter().lines(
          infoReport(searchContext, loop.rootState, depth, previousDepth, window, elapsed));
  }
  // The best move may be in trouble: the timer now grants it more time, and a finished ponder
  // search is no longer finished.
  void rootFailedLow() const { loop.searchContext.stop().rootFailedLow(); }

  // The depth of the last iteration the loop went through to its end; 0 before the first.
  int previousDepth = 0;

 private:
  Deepening& loop;
};

// A helper deepening on its own only fills the table.
struct HelpingTheSearch {
  void rootResult(int, const AspirationWindow&, bool) const {}
  void rootFailedLow() const {}
};

// One iteration at `depth`: each of the first `lineCount` lines in turn, best first, in an
// aspiration window that widens until the line's score falls inside it. `part` hears every
// result of a root search that was not stopped.
template <typename Part>
void searchIteration(Deepening& loop, int depth, size_t lineCount, const Part& part) {
  SearchWorker& worker = loop.worker;
  Position& rootPosition = loop.rootPosition;
  const StopControl& stopControl = loop.searchContext.stop();
  std::vector<RootMove>& rootMoves = loop.rootState.moves;
  size_t& lineIndex = loop.rootState.lineIndex;

  // 1. Every line starts the iteration from the score it ended the last one with.
  for (RootMove& rootMove : rootMoves) rootMove.prevScore = rootMove.score;
  loop.previousChanges = loop.rootState.bestMoveChanges;
  loop.rootState.bestMoveChanges = 0;

  // 2. Each requested line in turn: the line at lineIndex is the best of the moves not yet
  //    taken by the lines before it.
  const size_t lines = std::min(lineCount, rootMoves.size());
  for (lineIndex = 0; lineIndex < lines; ++lineIndex) {
    AspirationWindow window = AspirationWindow::around(rootMoves[lineIndex].prevScore, depth);

    while (true) {
      // The moves from this line on enter the search without a score; the lines already
      // finished in this iteration keep theirs.
      loop.earlierScores.clear();
      for (size_t i = lineIndex; i < rootMoves.size(); ++i) {
        loop.earlierScores.push_back(rootMoves[i].score);
        rootMoves[i].score = NotReached;
      }

      const Value bestValue = loop.bestValue = searchFromRoot<RootNode>(
          worker, rootPosition, loop.root, window.alpha, window.beta, depth * OnePly);

      // A move the search did not reach: after a fail-high it keeps its earlier score, which
      // orders the re-search's ties as before. After a stop it has none, so that only this
      // search's results can overtake the line's first move.
      const bool interrupted = stopControl.stopped();
      for (size_t i = lineIndex; i < rootMoves.size(); ++i)
        if (rootMoves[i].score == NotReached)
          rootMoves[i].score = interrupted ? -InfiniteValue : loop.earlierScores[i - lineIndex];

      // The moves from this line on in their new order. A line that ended inside its window
      // has an exact score, which may rank it above lines found before it.
      std::stable_sort(rootMoves.begin() + lineIndex, rootMoves.end());
      const bool exact = window.alpha < bestValue && bestValue < window.beta;
      if (lineIndex > 0 && exact)
        std::stable_sort(rootMoves.begin(), rootMoves.begin() + lineIndex + 1);

      // The lines found so far lead the next search, even if the table lost them.
      for (size_t i = 0; i <= lineIndex; ++i) rootMoves[i].writeLineToTable(worker, rootPosition);

      // An interrupted search has nothing to report; the remaining lines return at once.
      if (stopControl.stopped()) break;

      part.rootResult(depth, window, exact);
      if (exact) break;
      if (bestValue >= window.beta) {
        window.failHigh(bestValue);
      } else {
        part.rootFailedLow();
        window.failLow(bestValue);
      }
    }
  }
}

}  // namespace

void iterativeDeepening(SearchWorker& worker, Position& rootPosition) {
  Deepening loop(worker, rootPosition);
  SearchContext& searchContext = loop.searchContext;
  RootState& rootState = loop.rootState;
  std::vector<RootMove>& rootMoves = rootState.moves;
  const int& bestMoveChanges = rootState.bestMoveChanges;
  const SearchRequest& request = searchContext.request();
  const SearchLimits& limits = request.limits;
  StopControl& stopControl = searchContext.stop();
  TimeManager& time = searchContext.time();
  SearchStackEntry* const root = loop.root;
  // Helpers deepening beside this loop choose its depths with their own; otherwise it goes
  // one ply deeper each time.
  DeepeningHelpers* const helpers = worker.deepeningHelpers();
  LeadingTheSearch lead(loop);

  bool bestMoveNeverChanged = true;
  Move skillMove = NoMove;

  // 1. One iteration per ply until stopped, at the depth limit or at the deepest ply.
  for (int depth = 0; !stopControl.stopped();) {
    // a. The next depth, every requested line at it, and the answer so far.
    depth = helpers ? helpers->nextDepth(worker, depth) : depth + 1;
    if (loop.pastLastDepth(depth)) break;
    searchIteration(loop, depth, request.searchedLines(), lead);
    loop.recordIteration(depth);

    // b. The skill level picks its move once the iteration its level allows is complete.
    if (request.skillEnabled() && depth == request.settings.skillLevel + 1)
      skillMove = pickWeakMove(searchContext);

    // c. The search log keeps every completed iteration.
    if (!stopControl.stopped())
      searchContext.resources().reporter().iterationFinished(
          rootPosition, depth, rootMoves[0].score, searchContext.elapsed(),
          searchContext.resources().totalNodes(), rootMoves[0].line);

    // d. Every root move has a searched score now: a stop that waited for this acts, and a
    //    mate search that found what it was asked for is done.
    stopControl.firstIterationComplete();
    if (limits.mateFound(rootMoves[0].score) && !stopControl.stopped()) stopControl.timeIsUp();

    // e. The first iterations change their mind freely; later changes count.
    if (depth >= FirstChangeCountDepth && bestMoveChanges != 0) bestMoveNeverChanged = false;

    // f. Time: only a clock-governed search that is still running and not already waiting
    //    for a ponderhit decides here, by the time manager's rules.
    if (!stopControl.stopped() && !stopControl.completeAtPonderhit() &&
        limits.usesTimeManagement()) {
      const int64_t elapsed = searchContext.elapsed();
      bool stop =
          !time.worthAnotherIteration(depth, bestMoveChanges, loop.previousChanges, elapsed);

      // An easy move: if no other move comes within the margin of the best one, even at
      // reduced depth, more thought will not change the choice.
      const bool recapture = rootPosition.capturedPieceType() != NoPieceType;
      if (!stop && time.easyMoveTestDue(depth, bestMoveNeverChanged && recapture, elapsed)) {
        const Value reducedBeta = loop.bestValue - EasyMoveMargin;
        root->excluded = rootMoves[0].line[0];
        root->noNullMove = true;
        const Value v =
            searchFromRoot<NonPvNode>(worker, rootPosition, root, reducedBeta - 1, reducedBeta,
                                      (depth - EasyMoveReduction) * OnePly);
        root->noNullMove = false;
        root->excluded = NoMove;
        stop = v < reducedBeta;
      }

      if (stop) stopControl.timeIsUp();
    }

    lead.previousDepth = depth;
  }

  // 2. The skill level plays its choice: picked now if its iteration was never completed,
  //    and brought to the front. Nothing chosen (nothing searched) keeps the order.
  if (request.skillEnabled()) {
    if (skillMove == NoMove) skillMove = pickWeakMove(searchContext);
    const auto chosen = std::find(rootMoves.begin(), rootMoves.end(), skillMove);
    if (skillMove != NoMove && chosen != rootMoves.end()) std::swap(rootMoves[0], *chosen);
  }
}

void helpDeepening(SearchWorker& worker, Position& rootPosition, DeepeningHelpers& helpers) {
  // One line, one iteration after another at the depths the helpers leave it, until the search
  // stops or the depths run out.
  Deepening loop(worker, rootPosition);
  const HelpingTheSearch help;
  for (int depth = 0; !loop.searchContext.stop().stopped();) {
    depth = helpers.nextDepth(worker, depth);
    if (loop.pastLastDepth(depth)) break;
    searchIteration(loop, depth, 1, help);
    loop.recordIteration(depth);
  }
}
