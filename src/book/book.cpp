// Placeholder until the book reader lands: no book has a move.
#include "book/book.h"

Move Book::probe(const Position&, const std::string&, bool) { return NoMove; }
