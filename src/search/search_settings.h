// The settings a search runs with, as typed values. The protocol front end makes them from its
// options and hands them over with every search; nothing in the search reads an option.
#pragma once

#include <string>

#include "eval/evaluate.h"

// The reserves and the pace of the time budget.
struct TimeSettings {
  int emergencyMoveHorizon = 40;  // moves the per-move reserve is kept for
  int emergencyBaseTime = 200;    // milliseconds kept back whatever the number of moves
  int emergencyMoveTime = 70;     // milliseconds kept back per move, up to the horizon
  int minimumThinkingTime = 20;   // milliseconds added to both budgets
  int slowMover = 100;            // percent: the weight of the current move against later ones
  bool ponder = true;             // we may think on the opponent's time: aim a quarter higher
};

struct BookSettings {
  bool ownBook = false;  // consult the book before searching
  std::string file = "book.bin";
  bool bestMoveOnly = false;  // the heaviest move rather than one drawn by weight
};

struct SearchSettings {
  int multiPV = 1;      // lines shown
  int skillLevel = 20;  // below 20 the engine plays weaker on purpose
  EvaluationKind evaluation = EvaluationKind::Classic;
  TimeSettings time;
  BookSettings book;
};
