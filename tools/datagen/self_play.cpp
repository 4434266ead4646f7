#include "self_play.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "board/position.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"

namespace {

// Tuning of the games, in one place.
// A game whose first search finds one side this far ahead in centipawns opened too wildly.
constexpr int UnbalancedOpening = 300;
// A side this far ahead for this many plies in a row, by both sides' searches, has won.
constexpr int WinningScore = 1000;
constexpr int WinningPlies = 4;
// Games this long are drawn.
constexpr int MaxGamePlies = 400;
// An engine that says nothing for this long has stopped answering.
constexpr std::chrono::seconds AnswerTimeout{60};

// A splitmix step: good spread from consecutive seeds.
uint64_t mix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Reads "score cp N" or "score mate N" from an "info" line without a bound.
void readScore(const std::string& line, std::optional<int>& centipawns,
               std::optional<int>& mateIn) {
  if (line.find(" lowerbound") != std::string::npos ||
      line.find(" upperbound") != std::string::npos)
    return;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word != "score") continue;
    std::string kind;
    int value = 0;
    if (!(words >> kind >> value)) return;
    if (kind == "cp") {
      centipawns = value;
      mateIn.reset();
    } else if (kind == "mate") {
      mateIn = value;
      centipawns.reset();
    }
    return;
  }
}

}  // namespace

SelfPlayer::SelfPlayer(const SelfPlaySettings& playSettings)
    : settings(playSettings),
      engine([this](quenmoor::Stream stream, std::string_view line) { receive(stream, line); }) {
  std::string setup = "setoption name Threads value 1\nsetoption name Hash value " +
                      std::to_string(settings.hashMegabytes) + "\n";
  if (!settings.evaluation.empty())
    setup += "setoption name Evaluation value " + settings.evaluation + "\n";
  if (!settings.networkFile.empty())
    setup += "setoption name Network File value " + settings.networkFile + "\n";
  engine.send(setup);
}

void SelfPlayer::receive(quenmoor::Stream stream, std::string_view line) {
  if (stream != quenmoor::Stream::Output) return;
  {
    std::lock_guard<std::mutex> lock(linesLock);
    unread.emplace_back(line);
  }
  arrived.notify_one();
}

std::optional<SelfPlayer::SearchAnswer> SelfPlayer::search(const std::string& position) {
  engine.send(position + "\ngo nodes " + std::to_string(settings.nodes));
  SearchAnswer answer;
  std::unique_lock<std::mutex> lock(linesLock);
  for (;;) {
    if (!arrived.wait_for(lock, AnswerTimeout, [this] { return !unread.empty(); }))
      return std::nullopt;
    const std::string line = std::move(unread.front());
    unread.pop_front();
    if (line.rfind("info ", 0) == 0) {
      readScore(line, answer.centipawns, answer.mateIn);
    } else if (line.rfind("bestmove ", 0) == 0) {
      std::istringstream words(line.substr(9));
      words >> answer.bestMove;
      return answer;
    }
  }
}

std::optional<SelfPlayGame> SelfPlayer::play(uint32_t game, uint64_t seed) {
  uint64_t state = seed ^ (uint64_t(game) * 0xD1B54A32D192ED03ull);
  engine.send("ucinewgame");

  for (;;) {
    // 1. The opening: random legal plies from the start, redrawn when they end the game.
    std::deque<UndoInfo> records;  // stable addresses: each position links to its records
    Position position;
    position.setFromFen(StartFen);
    const int randomPlies = settings.randomPlies + int(mix(state) % 2);
    bool playable = true;
    for (int ply = 0; ply < randomPlies && playable; ++ply) {
      const MoveList moves(position);
      if (moves.empty()) {
        playable = false;
        break;
      }
      const Move move = moves.begin()[mix(state) % uint64_t(moves.size())].move;
      records.emplace_back();
      position.makeMove(move, records.back());
      playable = !position.isDraw();
    }
    if (!playable || MoveList(position).empty()) continue;

    // 2. The engine plays on from there; the kept positions wait for the result.
    const std::string opening = "position fen " + position.toFen() + " moves";
    std::string moveText;
    std::vector<PackedRecord> kept;
    int winningStreak = 0;  // plies in a row the same side was winning, signed: + for White
    GameResult outcome = GameResult::Draw;
    bool discard = false;
    for (int ply = 0;; ++ply) {
      if (MoveList(position).empty()) {
        outcome = !position.inCheck() ? GameResult::Draw
                  : position.sideToMove() == White ? GameResult::BlackWins
                                                   : GameResult::WhiteWins;
        break;
      }
      // A draw by rule, or a game long enough to call drawn.
      if (position.isDraw() || ply >= MaxGamePlies) break;
      const auto answer = search(opening + moveText);
      if (!answer) return std::nullopt;
      const Move move = parseMove(position, answer->bestMove);
      if (move == NoMove) return std::nullopt;

      const Color us = position.sideToMove();
      if (ply == 0 && answer->centipawns && std::abs(*answer->centipawns) > UnbalancedOpening) {
        discard = true;
        break;
      }
      if (answer->mateIn) {
        outcome = (*answer->mateIn > 0) == (us == White) ? GameResult::WhiteWins
                                                         : GameResult::BlackWins;
        break;
      }
      if (answer->centipawns) {
        const int whiteScore = us == White ? *answer->centipawns : -*answer->centipawns;
        if (std::abs(whiteScore) >= WinningScore) {
          const int direction = whiteScore > 0 ? 1 : -1;
          winningStreak = winningStreak * direction > 0 ? winningStreak + direction : direction;
        } else {
          winningStreak = 0;
        }
        if (std::abs(winningStreak) >= WinningPlies) {
          outcome = winningStreak > 0 ? GameResult::WhiteWins : GameResult::BlackWins;
          break;
        }
        // What the network should not learn from: positions in check, where the search's
        // value is the escape's, and positions whose best move wins material at once, where
        // the static value is a capture behind.
        const bool quietPosition = !position.inCheck() && !position.isCaptureOrPromotion(move);
        if (quietPosition) {
          kept.push_back(packRecord(position, *answer->centipawns, GameResult::Draw, game));
        }
      }
      records.emplace_back();
      position.makeMove(move, records.back());
      moveText += " " + answer->bestMove;
    }
    if (discard) continue;

    // 3. Every kept position learns how the game ended.
    for (PackedRecord& record : kept) record[27] = uint8_t(outcome);
    return SelfPlayGame{std::move(kept)};
  }
}
