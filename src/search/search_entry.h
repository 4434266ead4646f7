// What the main search thread does for every "go": answers at once when there is nothing to
// search or the book has a move, otherwise searches, and always ends with one "bestmove" line.
#pragma once

class Position;
struct SearchRequest;
struct SearchWorker;

// Searches `root` as `request` asks, on the main search thread's `worker`, whose engine's
// search context the launch began with that request; the helpers, when the worker has any,
// join around the deepening loop.
void runSearch(SearchWorker& worker, Position& root, const SearchRequest& request);
