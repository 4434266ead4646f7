// A PolyGlot opening book, read from its file on demand: the file stays open between probes and
// is never loaded into memory.
#pragma once

#include <string>

#include "board/types.h"

class Position;

class Book {
 public:
  // A legal move of `position` from the book named `fileName`, drawn by weight, or the most
  // frequent one when `pickBest`; NoMove when the book has none or cannot be read.
  Move probe(const Position& position, const std::string& fileName, bool pickBest);
};
