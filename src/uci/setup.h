// The "position" and "go" commands: setting up the command loop's position with the records of
// the moves played on it, and reading the limits of a search.
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "search/search_limits.h"
#include "search/search_request.h"

// Undo records of the moves a "position" command played. A deque never moves its elements when
// it grows, which matters: the position points at the last record and every record at the one
// before.
using StateStack = std::deque<UndoInfo>;

// The command loop's position with the records of the moves "position" played on it. A search
// works on copies of both, so they stay the loop's own until the next "position" replaces them.
struct LoopPosition {
  Position position;
  std::unique_ptr<StateStack> setupStates;

  // Back to the start position, without records. Needs the keys.
  void reset();
};

// Sets the position from the rest of a "position" line: "startpos" or "fen <fields>",
// optionally followed by "moves" and moves in UCI text. The moves are played up to the first
// one that is not legal; their records go into a new stack that replaces `states`.
// An unknown first word changes nothing. A FEN the position refuses changes nothing either
// and the reason is returned.
std::optional<std::string> setUpPosition(Position& position, std::unique_ptr<StateStack>& states,
                                         std::istream& arguments, bool chess960);

// The whole request of a "go" line for a search of `position` with `settings`: the limits and
// "searchmoves" from the rest of the line. A number that cannot be read ends the reading, its
// field taking 0 (or the nearest 32-bit bound when it is too large); unknown words are skipped.
SearchRequest parseGo(const Position& position, std::istream& arguments,
                      const SearchSettings& settings);

// The board diagram of the "d" command with the FEN and the key, without the final newline.
std::string boardDiagram(const Position& position);

// The three keys of the "key" command in hexadecimal, without the final newline.
std::string keysText(const Position& position);
