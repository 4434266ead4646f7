// quenmoor-datagen: training positions from Quenmoor's own games.
//
//   quenmoor-datagen [--output FILE] [--positions N] [--nodes N] [--threads N]
//                    [--random-plies N] [--seed N] [--hash MB] [--minutes M]
//                    [--evaluation Classic|Network] [--network FILE]
//
// Each thread drives an engine of its own, one search thread each, playing games against
// itself at a fixed node count; finished games are appended to FILE (training/data.bin) as
// 32-byte records (tools/datagen/training_record.h) until it holds N positions or M minutes
// have passed. Stopping at any moment loses only the games in progress: the same command
// resumes, after the highest game number in the file, and a record cut short by the stop is
// dropped first. A progress line on standard error gives the positions, their rate and the
// time left.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "self_play.h"
#include "uci/uci.h"
#include "training_record.h"

namespace {

struct Settings {
  std::string output = "training/data.bin";
  uint64_t positions = 1000000;
  int threads = int(std::max(1u, std::thread::hardware_concurrency()));
  uint64_t seed = 1;
  double minutes = 0;  // 0: no time limit
  SelfPlaySettings play;
};

constexpr const char* Usage =
    "usage: quenmoor-datagen [--output FILE] [--positions N] [--nodes N] [--threads N]\n"
    "                        [--random-plies N] [--seed N] [--hash MB] [--minutes M]\n"
    "                        [--evaluation Classic|Network] [--network FILE]\n";

std::optional<uint64_t> readCount(std::string_view text, uint64_t low, uint64_t high) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Settings> parseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    auto count = [&](uint64_t low, uint64_t high) { return readCount(value, low, high); };
    if (name == "--output") {
      settings.output = value;
    } else if (name == "--positions" && count(1, 1ull << 40)) {
      settings.positions = *count(1, 1ull << 40);
    } else if (name == "--nodes" && count(1, 100000000)) {
      settings.play.nodes = int(*count(1, 100000000));
    } else if (name == "--threads" && count(1, 1024)) {
      settings.threads = int(*count(1, 1024));
    } else if (name == "--random-plies" && count(0, 100)) {
      settings.play.randomPlies = int(*count(0, 100));
    } else if (name == "--seed" && count(0, UINT64_MAX / 10)) {
      settings.seed = *count(0, UINT64_MAX / 10);
    } else if (name == "--hash" && count(1, 1024)) {
      settings.play.hashMegabytes = int(*count(1, 1024));
    } else if (name == "--minutes" && count(1, 100000)) {
      settings.minutes = double(*count(1, 100000));
    } else if (name == "--evaluation" && (value == "Classic" || value == "Network")) {
      settings.play.evaluation = value;
    } else if (name == "--network") {
      settings.play.networkFile = value;
    } else {
      return std::nullopt;
    }
  }
  return settings;
}

// What the file already holds: its whole records, and the next game number to play. A record
// cut short by a stop is cut off.
struct Resumed {
  uint64_t positions = 0;
  uint32_t nextGame = 0;
};

std::optional<Resumed> resume(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return Resumed{};
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  const uint64_t whole = size - size % TrainingRecordSize;
  if (whole != size) {
    std::filesystem::resize_file(path, whole, error);
    if (error) return std::nullopt;
  }
  Resumed resumed{whole / TrainingRecordSize, 0};
  std::ifstream in(path, std::ios::binary);
  PackedRecord record;
  while (in.read(reinterpret_cast<char*>(record.data()), TrainingRecordSize)) {
    const uint32_t game = uint32_t(record[28]) | uint32_t(record[29]) << 8 |
                          uint32_t(record[30]) << 16 | uint32_t(record[31]) << 24;
    resumed.nextGame = std::max(resumed.nextGame, game + 1);
  }
  return resumed;
}

std::atomic<bool> interrupted{false};
void onSignal(int) { interrupted.store(true); }

std::string clockText(double seconds) {
  const long total = long(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parseArguments(argc, argv);
  if (!parsed) {
    std::cerr << Usage;
    return 2;
  }
  const Settings settings = *parsed;
  // The games are refereed on the engine's own board, which needs its tables first.
  buildEngineTables();
  const std::filesystem::path outputPath(settings.output);
  if (outputPath.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(outputPath.parent_path(), error);
  }
  const auto resumed = resume(settings.output);
  if (!resumed) {
    std::cerr << "cannot read " << settings.output << "\n";
    return 1;
  }
  std::ofstream out(settings.output, std::ios::binary | std::ios::app);
  if (!out) {
    std::cerr << "cannot write " << settings.output << "\n";
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  std::atomic<uint32_t> nextGame{resumed->nextGame};
  std::atomic<uint64_t> stored{resumed->positions};
  std::atomic<uint64_t> games{0};
  std::atomic<bool> failed{false};
  std::mutex outputLock;
  const auto start = std::chrono::steady_clock::now();
  auto minutesSpent = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
  };
  auto finished = [&] {
    return interrupted.load() || failed.load() || stored.load() >= settings.positions ||
           (settings.minutes > 0 && minutesSpent() >= settings.minutes);
  };

  std::cerr << "quenmoor-datagen: " << resumed->positions << " positions in " << settings.output
            << ", up to " << settings.positions << "; " << settings.threads << " threads at "
            << settings.play.nodes << " nodes a move\n";
  std::vector<std::thread> workers;
  for (int t = 0; t < settings.threads; ++t) {
    workers.emplace_back([&] {
      SelfPlayer player(settings.play);
      while (!finished()) {
        const uint32_t game = nextGame.fetch_add(1);
        const auto played = player.play(game, settings.seed);
        if (!played) {
          std::cerr << "quenmoor-datagen: the engine stopped answering in game " << game << "\n";
          failed.store(true);
          return;
        }
        std::lock_guard<std::mutex> lock(outputLock);
        for (const PackedRecord& record : played->records)
          out.write(reinterpret_cast<const char*>(record.data()), TrainingRecordSize);
        out.flush();
        stored.fetch_add(played->records.size());
        games.fetch_add(1);
      }
    });
  }

  // The progress line, every few seconds until the workers are done.
  const uint64_t first = resumed->positions;
  auto lastReport = std::chrono::steady_clock::now();
  while (!finished()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (std::chrono::steady_clock::now() - lastReport < std::chrono::seconds(5)) continue;
    lastReport = std::chrono::steady_clock::now();
    const double seconds = minutesSpent() * 60;
    const double rate = double(stored.load() - first) / std::max(seconds, 1e-3);
    double left = rate > 0 ? double(settings.positions - std::min(settings.positions,
                                                                  stored.load())) / rate
                           : 0;
    if (settings.minutes > 0) left = std::min(left, settings.minutes * 60 - seconds);
    std::cerr << "positions " << stored.load() << " of " << settings.positions << ", "
              << uint64_t(rate) << " a second, games " << games.load() << ", time left "
              << clockText(left) << "\n";
  }
  for (std::thread& worker : workers) worker.join();
  std::cerr << "quenmoor-datagen: " << stored.load() << " positions in " << settings.output
            << " (" << games.load() << " games this run, " << clockText(minutesSpent() * 60)
            << ")\n";
  return failed.load() ? 1 : 0;
}
