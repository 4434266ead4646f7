#include "uci/benchmark.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/clock.h"
#include "board/position.h"
#include "movegen/movegen.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "uci/option_table.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/settings.h"
#include "uci/uci.h"

namespace {

constexpr int MaxPerftPlies = MaxPly;

// Opening, middle-game and end-game positions with tactics, castling and passed pawns.
const char* const BenchmarkPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
};


// Nodes a search of one benchmark position took: the search runs on the thread pool like any
// "go" (its "info" and "bestmove" lines included), and its nodes are those of all its threads.
uint64_t searchNodes(UciSession& session, const Position& position, const SearchLimits& limits) {
  ThreadPool& pool = session.pool();
  pool.launchSearch(position,
                    SearchRequest::forRoot(position, limits, searchSettings(session.options())));
  pool.awaitIdle();
  return pool.nodesSearched();
}

// Writes one line of the report on the engine's error stream. A text that starts with a
// newline makes the empty line before it.
template <typename... Parts>
void reportLine(Output& output, const Parts&... parts) {
  std::ostringstream line;
  (line << ... << parts);
  output.writeErrorLine(line.str());
}

}  // namespace

std::span<const char* const> benchmarkPositions() { return BenchmarkPositions; }

void benchmark(UciSession& session, const Position& current, std::istream& arguments) {
  ThreadPool& pool = session.pool();
  OptionRegistry& options = session.options();
  Output& report = session.output();

  // 1. The arguments; a missing word and every word after it take their defaults.
  std::string hashText = "128", threadsText = "1", limitText = "12", positionsText = "default",
              limitType = "depth";
  std::string* const words[] = {&hashText, &threadsText, &limitText, &positionsText, &limitType};
  for (std::string* word : words) {
    std::string read;
    if (!(arguments >> read)) break;
    *word = read;
  }

  // A running search is stopped (and answers) first: the options below must not change under
  // it, and one without a natural end would never let the benchmark start.
  pool.stopSearch();
  pool.runDeferredActions();

  // 2. The options take the usual checks and change actions; the table starts empty in any
  //    case, so every run searches alike. A table or thread that could not be had leaves an
  //    engine that cannot search any more.
  options[optionName(&EngineSettings::hashMegabytes)].assign(hashText);
  options[optionName(&EngineSettings::threads, &ThreadSettings::threads)].assign(threadsText);
  if (session.stopped()) return;
  pool.resources().table().clear();
  // An empty table's pages are only obtained when first touched; the searches would pay for
  // that inside the timed run, so they are obtained now. A count never probes the table.
  if (limitType != "perft") pool.resources().table().prefault();

  // 3. The limit, read as the C library reads a leading number.
  const int limit = leadingNumber(limitText);
  SearchLimits limits;
  if (limitType == "time") limits.moveTime = int(std::clamp<int64_t>(int64_t(limit) * 1000, INT32_MIN, INT32_MAX));
  else if (limitType == "nodes") limits.nodes = limit;
  else limits.depth = limit;

  // 4. The positions.
  std::vector<std::string> fens;
  if (positionsText == "default") {
    fens.assign(std::begin(BenchmarkPositions), std::end(BenchmarkPositions));
  } else if (positionsText == "current") {
    fens.push_back(current.toFen());
  } else {
    // A directory opens like a file but cannot be read: that is a failure too, not an empty
    // list.
    std::ifstream file(positionsText);
    bool readable = file.is_open();
    if (readable) {
      for (std::string line; std::getline(file, line);)
        if (!line.empty()) fens.push_back(line);
      readable = !file.bad();
    }
    if (!readable) {
      session.fault(Fault::UnreadableFile, "Unable to open file " + positionsText);
      return;
    }
  }

  // 5. Run every position and add up the nodes.
  const bool chess960 = engineSettings(options).chess960;
  const int64_t start = nowMilliseconds();
  uint64_t nodes = 0;
  for (size_t i = 0; i < fens.size(); ++i) {
    reportLine(report, "\nPosition: ", i + 1, "/", fens.size());

    // A position that cannot be searched is named and passed over.
    Position position;
    if (FenStatus status = position.setFromFen(fens[i], chess960); !status) {
      reportLine(report, "Skipped, ", status.reason);
      continue;
    }

    if (limitType == "perft") {
      // Each ply of the count is one frame of recursion with its own move list, so the depth
      // is capped where the stack stays small; a count that deep would never finish anyway.
      // Any depth below one ply counts the position itself, so negative limits all become 0
      // before they are turned into half-plies.
      const Depth depth = std::clamp(limit, 0, MaxPerftPlies) * OnePly;
      const uint64_t count = perft(position, depth);
      reportLine(report, "\nPerft ", limit, " leaf nodes: ", count);
      nodes += count;
    } else {
      nodes += searchNodes(session, position, limits);
    }
  }

  // 6. Totals; the extra millisecond keeps the speed finite.
  const int64_t elapsed = nowMilliseconds() - start + 1;
  reportLine(report, "\n===========================",
             "\nTotal time (ms) : ", elapsed,
             "\nNodes searched  : ", nodes,
             "\nNodes/second    : ", nodes * 1000 / uint64_t(elapsed));
}

bool perftCommand(UciSession& session, const Position& current, std::istream& arguments) {
  std::string depth;
  if (!(arguments >> depth)) return false;
  // The numbers the options read as, not their texts: a spin keeps a value such as "16 x" as
  // given, and the extra words would take the places of the depth and the position file.
  const EngineSettings settings = engineSettings(session.options());
  std::istringstream line(std::to_string(settings.hashMegabytes) + " " +
                          std::to_string(settings.threads.threads) + " " + depth +
                          " current perft");
  benchmark(session, current, line);
  return true;
}
