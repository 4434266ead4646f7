#include "uci/search_log.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

#include "board/position.h"
#include "movegen/notation.h"
#include "search/search_limits.h"
#include "uci/options.h"

namespace {

constexpr int LineWidth = 80;
constexpr int DepthWidth = 2;
constexpr int ScoreWidth = 8;
constexpr int TimeWidth = 8;
constexpr int NodesWidth = 8;
constexpr int ScaledNodesWidth = 7;
constexpr uint64_t Thousand = 1000;
constexpr uint64_t Million = 1000000;
constexpr uint64_t Billion = 1000000000;

constexpr int64_t MillisecondsPerSecond = 1000;
constexpr int64_t MillisecondsPerMinute = 60 * MillisecondsPerSecond;
constexpr int64_t MillisecondsPerHour = 60 * MillisecondsPerMinute;

// Scores are shown in pawns of the middle-game pawn's value, computed in single precision.
constexpr float PawnsPerUnit = 1.0f / float(PawnValueMidgame);

// Whether text may go to this path: one that does not exist yet is created, a regular file
// (found through any symbolic links) is appended to, anything else is refused.
bool isWritableLogPath(const std::string& fileName) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(fileName, error);
  return status.type() == std::filesystem::file_type::not_found
      || status.type() == std::filesystem::file_type::regular;
}

// One piece of the record: opened for appending when made, closed when destroyed. A path that
// cannot be written leaves the stream failed, and what is written into it is lost.
class Log : public std::ofstream {
 public:
  explicit Log(const std::string& fileName) {
    if (isWritableLogPath(fileName))
      open(fileName, std::ios::out | std::ios::app);
    else
      setstate(std::ios::failbit);
  }
};

// Makes a move the way the search does, with its check information.
void makeLoggedMove(Position& position, Move m, UndoInfo& record) {
  const CheckContext context(position);
  position.makeMove(m, record, context, position.givesCheck(m, context));
}

}  // namespace

std::string scoreText(Value v) {
  std::ostringstream text;
  if (v >= MateInMaxPlyValue)
    text << "#" << (InfiniteValue - v) / 2;
  else if (v <= MatedInMaxPlyValue)
    text << "-#" << (v + MateValue) / 2;
  else {
    const float pawns = float(v) * PawnsPerUnit;
    text << std::showpos << std::fixed << std::setprecision(2) << pawns;
  }
  return text.str();
}

std::string timeText(int64_t milliseconds) {
  std::ostringstream text;
  const int64_t hours = milliseconds / MillisecondsPerHour;
  const int64_t withinHour = milliseconds % MillisecondsPerHour;
  if (hours != 0) text << hours << ":";
  text << std::setfill('0') << std::setw(2) << withinHour / MillisecondsPerMinute << ":"
       << std::setw(2) << withinHour % MillisecondsPerMinute / MillisecondsPerSecond;
  return text.str();
}

std::string nodeColumn(uint64_t nodes) {
  std::ostringstream text;
  if (nodes < Million)
    text << std::setw(NodesWidth) << nodes << "  ";
  else if (nodes < Billion)
    text << std::setw(ScaledNodesWidth) << nodes / Thousand << "K  ";
  else
    text << std::setw(ScaledNodesWidth) << nodes / Million << "M  ";
  return text.str();
}

std::string searchLogLine(Position& position, int depth, Value value, int64_t milliseconds,
                          uint64_t nodes, const Move* line) {
  std::ostringstream text;
  text << std::setw(DepthWidth) << depth << std::setw(ScoreWidth) << scoreText(value)
       << std::setw(TimeWidth) << timeText(milliseconds) << nodeColumn(nodes);

  // The moves run under one another after the columns, however wide those turned out.
  const std::size_t prefixLength = text.str().size();
  const std::string padding(prefixLength, ' ');
  std::size_t length = prefixLength;

  // Each move is named in the position it is played from, so the moves are made as they are
  // written and taken back afterwards, last first.
  std::deque<UndoInfo> records;
  const Move* m = line;
  for (; *m != NoMove; ++m) {
    const std::string san = sanMove(position, *m);
    if (length + san.size() > LineWidth) {
      text << "\n" << padding;
      length = prefixLength;
    }
    text << san << " ";
    length += san.size() + 1;
    makeLoggedMove(position, *m, records.emplace_back());
  }
  while (m != line) position.unmakeMove(*--m);
  return text.str();
}

void logSearchHeader(const std::string& fileName, const Position& root,
                     const SearchLimits& limits) {
  const Color us = root.sideToMove();
  Log log(fileName);
  log << "\nSearching: " << root.toFen() << "\ninfinite: " << limits.infinite
      << " ponder: " << limits.ponder
      << " time: " << limits.time[us] << " increment: " << limits.increment[us]
      << " moves to go: " << limits.movesToGo << "\n";
}

void logIteration(const std::string& fileName, Position& root, int depth, Value value,
                  int64_t elapsed, uint64_t nodes, const Move* line) {
  Log log(fileName);
  log << searchLogLine(root, depth, value, elapsed, nodes, line) << "\n";
}

void logSearchFooter(const std::string& fileName, Position& root, int64_t elapsed,
                     uint64_t nodes, const Move* line) {
  // One more millisecond, so that the speed of an instant search is still a number.
  const uint64_t milliseconds = uint64_t(std::max<int64_t>(elapsed + 1, 1));
  Log log(fileName);
  log << "Nodes: " << nodes << "\nNodes/second: " << nodes * MillisecondsPerSecond / milliseconds
      << "\nBest move: " << sanMove(root, line[0]);
  // The ponder move is named in the position after the best move.
  if (line[0] == NoMove) {
    log << "\nPonder move: " << sanMove(root, NoMove) << "\n";
    return;
  }
  UndoInfo record;
  makeLoggedMove(root, line[0], record);
  log << "\nPonder move: " << sanMove(root, line[1]) << "\n";
  root.unmakeMove(line[0]);
}
