// One engine playing games against itself at a fixed node count, through the library's public
// interface, for training data: each game opens with a few random legal plies, then every move
// is the engine's, and the positions worth learning from are kept with the search's score and,
// once the game is over, its result.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quenmoor/engine.h>

#include "training_record.h"

struct SelfPlaySettings {
  int nodes = 5000;          // per move
  int randomPlies = 8;       // the opening's random plies: this many or one more
  int hashMegabytes = 8;
  std::string evaluation;    // the "Evaluation" option, when not empty
  std::string networkFile;   // the "Network File" option, when not empty
};

// What one game gave: the positions kept, already carrying the result.
struct SelfPlayGame {
  std::vector<PackedRecord> records;
};

class SelfPlayer {
 public:
  explicit SelfPlayer(const SelfPlaySettings& settings);

  // Plays game number `game` from openings drawn with a generator seeded by `seed`. Returns
  // nullopt when the engine stops answering.
  std::optional<SelfPlayGame> play(uint32_t game, uint64_t seed);

 private:
  struct SearchAnswer {
    std::string bestMove;
    std::optional<int> centipawns;  // the last exact score, when not a mate
    std::optional<int> mateIn;      // moves, from the side to move's view
  };
  std::optional<SearchAnswer> search(const std::string& position);
  void receive(quenmoor::Stream stream, std::string_view line);

  SelfPlaySettings settings;
  std::mutex linesLock;
  std::condition_variable arrived;
  std::deque<std::string> unread;
  // Last, so that the engine, whose callback fills the members above, goes first.
  quenmoor::Engine engine;
};
