// What the main search thread does for every "go": answers at once when there is nothing to
// search or the book has a move, otherwise searches, and always ends with one "bestmove" line.
#pragma once

// Searches the root position the pool's launch prepared.
void runSearch();
