// What the main search thread does for every "go": answers at once when there is nothing to
// search or the book has a move, otherwise searches, and always ends with one "bestmove" line.
#pragma once

class Position;
struct SearchWorker;

// Searches `root` on the main search thread's `worker`, in the search context of its engine,
// which the launch filled (limits, settings, "searchmoves"); the helpers, when the worker has
// any, join around the deepening loop.
void runSearch(SearchWorker& worker, Position& root);
