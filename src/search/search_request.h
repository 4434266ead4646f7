// What one search is asked: its limits, the moves "searchmoves" allows, its settings, and the
// facts of its root that the whole tree reads. Whoever asks for the search builds it whole; the
// launch hands that one value to the search, and while the search runs every thread only reads
// it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "search/search_limits.h"
#include "search/search_settings.h"

struct SearchRequest {
  SearchLimits limits;
  // The moves the root is restricted to; empty for every legal move.
  std::vector<Move> searchMoves;
  SearchSettings settings;
  bool chess960 = false;     // moves are printed in Chess960 form
  Color sideToMove = White;  // at the root, for the king-safety weights

  // A search of `root` under these limits and settings, restricted to `searchMoves` when there
  // are any; the notation and the side to move are the root's.
  static SearchRequest forRoot(const Position& root, const SearchLimits& limits,
                               const SearchSettings& settings,
                               std::vector<Move> searchMoves = {}) {
    return {limits, std::move(searchMoves), settings, root.isChess960(), root.sideToMove()};
  }

  // What the settings and limits make of the lines and the skill: "MultiPV" lines are shown;
  // below level 20 the skill level plays a weaker move, except in a mate search, and then at
  // least four lines are searched to choose among.
  std::size_t shownLines() const { return std::size_t(std::max(settings.multiPV, 1)); }
  bool skillEnabled() const { return settings.skillLevel < 20 && limits.mate == 0; }
  std::size_t searchedLines() const {
    return skillEnabled() ? std::max<std::size_t>(shownLines(), 4) : shownLines();
  }
};
