// A search outside the protocol, for the tests: the calling thread searches the position on
// `worker` to a fixed depth with a fresh stack and a root move list of every legal move,
// deepening one ply at a time with the full window, one line. The stop control starts afresh;
// the limits (the node limit), the table and the history of the worker's engine are used as
// they are.
#pragma once

#include <cstdint>
#include <vector>

#include "board/types.h"

class Position;
struct SearchWorker;

struct FixedDepthResult {
  Value score = -InfiniteValue;
  std::vector<Move> line;  // best move first, without the terminating NoMove
  uint64_t nodes = 0;      // the worker's nodes during the whole search
};
FixedDepthResult searchToDepth(SearchWorker& worker, Position& position, int plies);
