// Two engines in one process play a whole game against each other, through the library's
// public interface alone: each move is asked for with "position startpos moves ..." and "go",
// read from "bestmove", and checked by the other engine before it stands.
//
//     two_engines [go limits] [move cap]      e.g.  two_engines "depth 6" 200
//
// The limits default to "movetime 50" and the cap to 300 plies. The game ends in mate,
// stalemate, a draw by rule (fifty moves, threefold repetition, no mating material) or at the
// cap; the program prints the moves and the result, and fails on an illegal move or an engine
// that stops answering.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <quenmoor/engine.h>

namespace {

// However slow the machine, an engine that says nothing for this long has stopped answering.
constexpr std::chrono::seconds AnswerTimeout{120};

// One engine and the lines it has written but nobody has read yet.
class Player {
 public:
  explicit Player(std::string name)
      : playerName(std::move(name)),
        engine([this](quenmoor::Stream stream, std::string_view line) { receive(stream, line); }) {}

  const std::string& name() const { return playerName; }

  void send(const std::string& commands) { engine.send(commands); }

  // Every line up to and including the first one that satisfies `last`. Ends the program when
  // the engine falls silent or has failed.
  std::vector<std::string> readUntil(const std::function<bool(const std::string&)>& last) {
    std::vector<std::string> lines;
    std::unique_lock<std::mutex> lock(linesLock);
    for (;;) {
      if (!arrived.wait_for(lock, AnswerTimeout, [this] { return !unread.empty(); }))
        stop(playerName + " stopped answering");
      lines.push_back(std::move(unread.front()));
      unread.pop_front();
      if (last(lines.back())) return lines;
    }
  }

  // The position after `moves` from the start, as the engine's board diagram names it. A move
  // the engine's rules refuse ends the list there, so an illegal last move leaves the FEN of
  // the position before it.
  std::string fenAfter(const std::string& moves) {
    send("position startpos moves " + moves + "\nd");
    std::string fen;
    for (const std::string& line : readUntil(startsWith("Key is: ")))
      if (line.rfind("Fen is: ", 0) == 0) fen = line.substr(8);
    return fen;
  }

  static std::function<bool(const std::string&)> startsWith(std::string prefix) {
    return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
  }

  [[noreturn]] static void stop(const std::string& why) {
    std::cerr << "two_engines: " << why << '\n';
    std::exit(EXIT_FAILURE);
  }

 private:
  // On the engine's threads. Failure messages come on the error stream; a failed engine will
  // not answer again.
  void receive(quenmoor::Stream stream, std::string_view line) {
    if (stream == quenmoor::Stream::Error) std::cerr << playerName << ": " << line << '\n';
    if (stream != quenmoor::Stream::Output) return;
    {
      std::lock_guard<std::mutex> guard(linesLock);
      unread.emplace_back(line);
    }
    arrived.notify_one();
  }

  std::string playerName;
  std::mutex linesLock;
  std::condition_variable arrived;
  std::deque<std::string> unread;
  // Last, so that it is destroyed first: its threads may call receive until then.
  quenmoor::Engine engine;
};

// The fields of a FEN text.
std::vector<std::string> fenFields(const std::string& fen) {
  std::istringstream words(fen);
  std::vector<std::string> fields;
  for (std::string field; words >> field;) fields.push_back(field);
  return fields;
}

// What makes two positions the same for the repetition rule: placement, side to move, castling
// rights and en-passant square.
std::string repetitionKey(const std::vector<std::string>& fields) {
  return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
}

// No sequence of moves can mate: bare kings, or a single knight or bishop beside them.
bool noMatingMaterial(const std::string& placement) {
  int minorPieces = 0;
  for (char piece : placement) {
    switch (piece) {
      case 'N': case 'n': case 'B': case 'b': ++minorPieces; break;
      case 'P': case 'p': case 'R': case 'r': case 'Q': case 'q': return false;
      default: break;
    }
  }
  return minorPieces <= 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string limits = argc > 1 ? argv[1] : "movetime 50";
  const int moveCap = argc > 2 ? std::atoi(argv[2]) : 300;

  // 1. Two engines of one thread each, so that they do not crowd each other out.
  Player players[2] = {Player("White"), Player("Black")};
  for (Player& player : players) {
    player.readUntil([](const std::string&) { return true; });  // the identification line
    player.send("setoption name Threads value 1\nsetoption name Hash value 16\nisready");
    player.readUntil([](const std::string& line) { return line == "readyok"; });
  }

  // 2. The game: the side to move searches, the other side checks the move, then the rules
  //    that end a game without mate are looked at in the new position.
  std::string moves, result;
  std::string fen = players[1].fenAfter("");
  std::map<std::string, int> seen = {{repetitionKey(fenFields(fen)), 1}};
  int ply = 0;
  for (; ply < moveCap && result.empty(); ++ply) {
    Player& mover = players[ply % 2];
    Player& checker = players[1 - ply % 2];
    mover.send("position startpos moves " + moves + "\ngo " + limits);
    const std::vector<std::string> answer = mover.readUntil(Player::startsWith("bestmove "));
    std::istringstream words(answer.back());
    std::string word, move;
    words >> word >> move;

    // With no move to play the search says why: "mate 0" for the side to move, or a draw.
    if (move == "(none)") {
      const bool mated = answer.size() >= 2 && answer[answer.size() - 2].find("mate 0") !=
                                                   std::string::npos;
      result = mated ? (ply % 2 ? "1-0, Black is mated" : "0-1, White is mated")
                     : "1/2-1/2, stalemate";
      break;
    }

    const std::string played = moves.empty() ? move : moves + " " + move;
    const std::string next = checker.fenAfter(played);
    if (next == fen) Player::stop(mover.name() + " played the illegal move " + move);
    std::cout << (ply % 2 ? "" : std::to_string(ply / 2 + 1) + ". ") << move
              << (ply % 2 ? "\n" : " ") << std::flush;
    moves = played;
    fen = next;

    const std::vector<std::string> fields = fenFields(fen);
    if (std::atoi(fields[4].c_str()) >= 100) result = "1/2-1/2, fifty-move rule";
    else if (++seen[repetitionKey(fields)] == 3) result = "1/2-1/2, threefold repetition";
    else if (noMatingMaterial(fields[0])) result = "1/2-1/2, no mating material";
  }
  if (result.empty()) result = "*, the cap of " + std::to_string(moveCap) + " plies";

  std::cout << (ply % 2 ? "\n" : "") << "Result: " << result << '\n';
  return EXIT_SUCCESS;
}
