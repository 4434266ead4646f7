// Measures the network's loops in every form this processor runs, on the positions and moves
// of random games: nanoseconds per applyChanges (one move, both perspectives), per
// networkOutput and per refreshAccumulator. Run by hand, on a quiet machine:
//
//     build/release/tests/network_speed [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "board/position.h"
#include "eval/network_features.h"
#include "movegen/movegen.h"
#include "support/engine_tables.h"
#include "support/network_files.h"

namespace {

struct Step {
  FeatureChanges changes;
  bool startsGame;     // the accumulator starts afresh from the game's first position
  Color sideToMove;    // after the move
};

// The moves of random games from the start position, with each game's first position.
void playGames(int games, std::vector<Step>& steps, std::vector<Position>& starts,
               std::vector<Position>& positions) {
  std::mt19937 random(1);
  for (int game = 0; game < games; ++game) {
    Position position;
    position.setFromFen(StartFen);
    starts.push_back(position);
    std::vector<UndoInfo> records(160);
    for (int ply = 0; ply < 160; ++ply) {
      const MoveList moves(position);
      if (moves.empty()) break;
      const Move move = moves.begin()[random() % moves.size()].move;
      const FeatureChanges changes = changesOfMove(position, move);
      position.makeMove(move, records[ply]);
      steps.push_back({changes, ply == 0, position.sideToMove()});
      positions.push_back(position);
    }
  }
}

double nanosecondsSince(std::chrono::steady_clock::time_point start, std::size_t count) {
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / double(count);
}

// The fastest of several rounds of a measurement, in nanoseconds per item: on a machine
// shared with other work the fastest round is the one least disturbed.
template <typename Work>
double fastestRound(int rounds, std::size_t itemsPerRound, Work&& work) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, nanosecondsSince(start, itemsPerRound));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  initEngineTables();
  const auto network = quenmoor_test::placeholderNetwork();
  std::vector<Step> steps;
  std::vector<Position> starts, positions;
  playGames(100, steps, starts, positions);
  std::printf("%zu moves of %zu random games, fastest of %d rounds\n", steps.size(),
              starts.size(), rounds);
  std::printf("%-8s %14s %14s %14s\n", "form", "applyChanges", "networkOutput", "refresh");

  // As in a search, the accumulators live on a short stack that stays in the cache: each
  // move's child goes to the slot after its parent's, the game's first position's at the
  // bottom. The network's rows come from wherever they are.
  constexpr std::size_t StackSlots = 64;
  std::vector<Accumulator> stack(StackSlots);
  for (const NetworkKernels* form : availableNetworkKernels()) {
    volatile int64_t sink = 0;

    const double apply = fastestRound(rounds, steps.size(), [&] {
      std::size_t game = 0, slot = 0;
      for (const Step& step : steps) {
        if (step.startsGame) {
          refreshAccumulator(*network, starts[game++], stack[0], *form);
          slot = 0;
        }
        const std::size_t child = (slot + 1) % StackSlots;
        applyChanges(*network, stack[slot], step.changes, stack[child], *form);
        slot = child;
      }
    });
    // The games' first refreshes, timed with the moves above, taken out again.
    const double starting = fastestRound(rounds, steps.size(), [&] {
      for (const Position& start : starts) refreshAccumulator(*network, start, stack[0], *form);
    });
    const double output = fastestRound(rounds, steps.size(), [&] {
      for (std::size_t i = 0; i < steps.size(); ++i)
        sink = sink + networkOutput(*network, stack[i % StackSlots], steps[i].sideToMove, *form);
    });
    const double refresh = fastestRound(rounds, positions.size(), [&] {
      for (const Position& position : positions) {
        Accumulator scratch;
        refreshAccumulator(*network, position, scratch, *form);
        sink = sink + scratch.values[1][0];
      }
    });
    std::printf("%-8s %11.1f ns %11.1f ns %11.1f ns\n", form->name, apply - starting, output,
                refresh);
  }
  return 0;
}
