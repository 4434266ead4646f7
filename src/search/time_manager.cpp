#include "search/time_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "search/search_limits.h"
#include "search/search_settings.h"

namespace {

// The rules that end the thinking, in parts of the available time and in plies.
constexpr int64_t StopPercent = 62;      // another iteration is not worth starting after this
constexpr int64_t EasyMovePercent = 40;  // worth asking whether the best move is obvious
constexpr int FirstInstabilityDepth = 5;
constexpr int LastInstabilityDepth = 49;
constexpr int FirstEasyMoveDepth = 12;
// The hard limit is kept with this much to spare: the answer must reach the interface in time.
constexpr int64_t HardLimitMargin = 10;
// The timer's interval: often enough to keep to a sixteenth of the budget, never busier than
// 5 ms, never lazier than 100 ms.
constexpr int ShortestCheckInterval = 5;
constexpr int LongestCheckInterval = 100;
constexpr int ChecksPerBudget = 16;

// The shape of the maximum budget: the move may take up to three times its share of the time,
// but never more than its share plus a third of the later moves' shares.
constexpr float MaxRatio = 3.0f;
constexpr float StealRatio = 0.33f;

// How much a move at a given game ply matters against the later ones (0 is White's first
// move): the opening is booked or simple and plays fast, the middle game is where games are
// decided, and by the late endgame a move weighs next to nothing.
constexpr int MoveImportanceSize = 512;
constexpr int MoveImportance[MoveImportanceSize] = {
    7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780,
    7780, 7780, 7780, 7780, 7778, 7778, 7776, 7776, 7776, 7773, 7770, 7768, 7766, 7763, 7757, 7751,
    7743, 7735, 7724, 7713, 7696, 7689, 7670, 7656, 7627, 7605, 7571, 7549, 7522, 7493, 7462, 7425,
    7385, 7350, 7308, 7272, 7230, 7180, 7139, 7094, 7055, 7010, 6959, 6902, 6841, 6778, 6705, 6651,
    6569, 6508, 6435, 6378, 6323, 6253, 6152, 6085, 5995, 5931, 5859, 5794, 5717, 5646, 5544, 5462,
    5364, 5282, 5172, 5078, 4988, 4901, 4831, 4764, 4688, 4609, 4536, 4443, 4365, 4293, 4225, 4155,
    4085, 4005, 3927, 3844, 3765, 3693, 3634, 3560, 3479, 3404, 3331, 3268, 3207, 3146, 3077, 3011,
    2947, 2894, 2828, 2776, 2727, 2676, 2626, 2589, 2538, 2490, 2442, 2394, 2345, 2302, 2243, 2192,
    2156, 2115, 2078, 2043, 2004, 1967, 1922, 1893, 1845, 1809, 1772, 1736, 1702, 1674, 1640, 1605,
    1566, 1536, 1509, 1479, 1452, 1423, 1388, 1362, 1332, 1304, 1289, 1266, 1250, 1228, 1206, 1180,
    1160, 1134, 1118, 1100, 1080, 1068, 1051, 1034, 1012, 1001, 980, 960, 945, 934, 916, 900,
    888, 878, 865, 852, 828, 807, 787, 770, 753, 744, 731, 722, 706, 700, 683, 676,
    671, 664, 652, 641, 634, 627, 613, 604, 591, 582, 568, 560, 552, 540, 534, 529,
    519, 509, 495, 484, 474, 467, 460, 450, 438, 427, 419, 410, 406, 399, 394, 387,
    382, 377, 372, 366, 359, 353, 348, 343, 337, 333, 328, 321, 315, 309, 303, 298,
    293, 287, 284, 281, 277, 273, 265, 261, 255, 251, 247, 241, 240, 235, 229, 218,
    217, 213, 212, 208, 206, 197, 193, 191, 189, 185, 184, 180, 177, 172, 170, 170,
    170, 166, 163, 159, 158, 156, 155, 151, 146, 141, 138, 136, 132, 130, 128, 125,
    123, 122, 118, 118, 118, 117, 115, 114, 108, 107, 105, 105, 105, 102, 97, 97,
    95, 94, 93, 91, 88, 86, 83, 80, 80, 79, 79, 79, 78, 76, 75, 72,
    72, 71, 70, 68, 65, 63, 61, 61, 59, 59, 59, 58, 56, 55, 54, 54,
    52, 49, 48, 48, 48, 48, 45, 45, 45, 44, 43, 41, 41, 41, 41, 40,
    40, 38, 37, 36, 34, 34, 34, 33, 31, 29, 29, 29, 28, 28, 28, 28,
    28, 28, 28, 27, 27, 27, 27, 27, 24, 24, 23, 23, 22, 21, 20, 20,
    19, 19, 19, 19, 19, 18, 18, 18, 18, 17, 17, 17, 17, 17, 16, 16,
    15, 15, 14, 14, 14, 12, 12, 11, 9, 9, 9, 9, 9, 9, 9, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 5, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1,
};

int importanceAt(int64_t gamePly) {
  return MoveImportance[std::clamp<int64_t>(gamePly, 0, MoveImportanceSize - 1)];
}

// Every budget is a time between 0 and the largest 32-bit count of milliseconds.
int saturated(int64_t milliseconds) {
  return int(std::clamp<int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

// The part of `time` this move may use when `movesToGo` moves (this one included) share it.
// This move weighs its importance scaled by "Slow Mover"; the later moves of the same side,
// two plies apart, weigh theirs. `ratio` multiplies this move's weight; `steal` is the part of
// the later moves' weight it may take on top of its own.
int64_t remainingTime(int64_t time, int movesToGo, int gamePly, float ratio, float steal,
                      int slowMover) {
  const int64_t thisMove = int64_t(importanceAt(gamePly)) * slowMover / 100;
  int64_t laterMoves = 0;
  for (int i = 1; i < movesToGo; ++i) laterMoves += importanceAt(int64_t(gamePly) + 2 * i);

  // Late in a very long game with a small "Slow Mover" both weights can be 0: with nothing to
  // share against, the move is planned to use all of it.
  float share = 1.0f;
  if (thisMove + laterMoves > 0) {
    const float self = float(thisMove);
    const float others = float(laterMoves);
    const float stretched = ratio * self / (ratio * self + others);
    const float stolen = (self + steal * others) / (self + others);
    share = std::min(stretched, stolen);
  }
  // The share is at most 1, so the product stays within the assumed time.
  return int64_t(float(time) * share);
}

}  // namespace

void TimeManager::start(const SearchLimits& limits, int gamePly, Color us,
                        const TimeSettings& settings) {
  const int64_t emergencyHorizon = settings.emergencyMoveHorizon;
  const int64_t emergencyBase = settings.emergencyBaseTime;
  const int64_t emergencyMoveTime = settings.emergencyMoveTime;
  const int64_t minimumThinking = settings.minimumThinkingTime;
  const int slowMover = settings.slowMover;
  const bool ponder = settings.ponder;

  // 1. A clock below zero is a clock with nothing on it. No budget exceeds the clock.
  const int64_t clock = std::max(0, limits.time[us]);
  const int64_t increment = std::max(0, limits.increment[us]);
  int64_t optimumBudget = clock;
  int64_t maximumBudget = clock;

  // 2. Plan for every number of moves to the control up to the horizon and keep the smallest
  //    budgets: the move must be affordable however many moves are still to come. Without a
  //    (positive) "movestogo" the whole horizon is planned for.
  const int horizon =
      limits.movesToGo > 0 ? std::min(limits.movesToGo, MoveHorizon) : MoveHorizon;
  for (int moves = 1; moves <= horizon; ++moves) {
    // The time we can count on for those moves: the clock and the increments still to come,
    // less a fixed reserve and a reserve per move. All in 64 bits, so no clock or increment
    // can overflow it.
    int64_t assumed = clock + increment * (moves - 1) - emergencyBase -
                      emergencyMoveTime * std::min<int64_t>(moves, emergencyHorizon);
    assumed = std::max<int64_t>(assumed, 0);

    const int64_t optimumHere =
        minimumThinking + remainingTime(assumed, moves, gamePly, 1.0f, 0.0f, slowMover);
    const int64_t maximumHere =
        minimumThinking + remainingTime(assumed, moves, gamePly, MaxRatio, StealRatio, slowMover);
    optimumBudget = std::min(optimumBudget, optimumHere);
    maximumBudget = std::min(maximumBudget, maximumHere);
  }

  // 3. When we may ponder, the opponent's thinking time is partly ours: aim a quarter higher,
  //    but never beyond the maximum.
  if (ponder) optimumBudget += optimumBudget / 4;
  optimumBudget = std::min(optimumBudget, maximumBudget);

  optimum.store(saturated(optimumBudget), std::memory_order_relaxed);
  maximum.store(saturated(maximumBudget), std::memory_order_relaxed);
  unstableLineExtra.store(0, std::memory_order_relaxed);
}

int TimeManager::availableTime() const {
  return saturated(int64_t(optimumTime()) + unstableLineExtra.load(std::memory_order_relaxed));
}

int TimeManager::maximumTime() const { return maximum.load(std::memory_order_relaxed); }

int TimeManager::optimumTime() const { return optimum.load(std::memory_order_relaxed); }

void TimeManager::setLineInstability(int changes, int previousChanges) {
  const int64_t base = optimumTime();
  const int64_t extra = int64_t(changes) * (base / 2) + int64_t(previousChanges) * (base / 3);
  unstableLineExtra.store(saturated(extra), std::memory_order_relaxed);
}

bool TimeManager::worthAnotherIteration(int depth, int changes, int previousChanges,
                                        int64_t elapsed) {
  // An unstable best move earns time in proportion to its changes; at other depths the extra
  // time keeps its last value.
  if (depth >= FirstInstabilityDepth && depth <= LastInstabilityDepth)
    setLineInstability(changes, previousChanges);
  // The next iteration takes longer than all before it together.
  return elapsed <= int64_t(availableTime()) * StopPercent / 100;
}

bool TimeManager::easyMoveTestDue(int depth, bool stableRecapture, int64_t elapsed) const {
  return depth >= FirstEasyMoveDepth &&
         (stableRecapture || elapsed > int64_t(availableTime()) * EasyMovePercent / 100);
}

bool TimeManager::mustStopNow(const SearchLimits& limits, int64_t elapsed, bool onFirstRootMove,
                              bool rootFailedLow) const {
  if (limits.usesTimeManagement()) {
    const bool firstMoveOutOfTime =
        onFirstRootMove && !rootFailedLow && elapsed > availableTime();
    const bool hardLimitNear = elapsed > int64_t(maximumTime()) - HardLimitMargin;
    if (firstMoveOutOfTime || hardLimitNear) return true;
  }
  return limits.moveTime != 0 && elapsed >= limits.moveTime;
}

int64_t TimeManager::nextDeadline(const SearchLimits& limits, int64_t elapsed,
                                  int interval) const {
  int64_t wait = interval;
  auto nearer = [&](int64_t firesAt) {
    if (firesAt > elapsed) wait = std::min(wait, firesAt - elapsed);
  };
  // The first whole millisecond at which each rule of mustStopNow holds.
  if (limits.usesTimeManagement()) {
    nearer(int64_t(availableTime()) + 1);
    nearer(int64_t(maximumTime()) - HardLimitMargin + 1);
  }
  if (limits.moveTime != 0) nearer(limits.moveTime);
  return wait;
}

int TimeManager::checkInterval(const SearchLimits& limits) const {
  if (!limits.usesTimeManagement()) return LongestCheckInterval;
  return std::clamp(availableTime() / ChecksPerBudget, ShortestCheckInterval,
                    LongestCheckInterval);
}
