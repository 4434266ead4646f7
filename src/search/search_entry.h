// What the main search thread does for every "go": answers at once when there is nothing to
// search or the book has a move, otherwise searches, and always ends with one "bestmove" line.
#pragma once

class ThreadPool;

// Searches the root position the pool's launch prepared, in the pool's search context.
void runSearch(ThreadPool& pool);
