// A PolyGlot opening book, read from its file on demand: the file stays open between probes and
// is never loaded into memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "board/random.h"
#include "board/types.h"

class Position;

class Book {
 public:
  // The generator skips a number of draws taken from the clock, so that the choices differ
  // from run to run.
  Book();
  // The same with a given number of skipped draws: a fixed sequence of choices.
  explicit Book(uint64_t skippedDraws);

  // A legal move of `position` from the book named `fileName`, drawn by weight, or the
  // heaviest entry (the first of equal weights) when `pickBest`, which draws nothing; NoMove
  // when the book has none or cannot be read. A new name closes the old file and opens the new
  // one; a name that cannot be opened (missing, or not a regular file) is tried again at the
  // next probe.
  Move probe(const Position& position, const std::string& fileName, bool pickBest);

 private:
  struct Entry {
    Key key;
    uint16_t move;
    uint16_t weight;
  };

  void open(const std::string& fileName);
  uint64_t entryCount();
  bool readEntry(Entry& entry);
  uint64_t firstEntryAtOrAbove(Key key, uint64_t count);

  std::ifstream file;
  RandomGenerator rng;
  std::string openName;  // the file that is open; empty when none is
};
