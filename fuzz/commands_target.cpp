// Bytes from the fuzzer as lines of input to the engine's own command loop. The loop reads
// them from standard input until "quit" or the end of the input and then returns, so one
// process runs input after input; between inputs everything the loop may have changed outside
// itself (options, weights, the debug log, the table, the records, the signals) goes back to
// its start-up state.
//
// The lines reach the loop as written, except where a command could run for minutes: "perft"
// depths are capped, "bench" runs one shallow position, and every "go" is preceded by a
// "stop", so that a search waiting for "stop" or "ponderhit" never keeps the next one waiting
// for ever; and "Hash" and "Threads" values keep one word (see withoutExtraWords). Every "Fen is:" line the loop prints must read back as a position.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "board/position.h"
#include "eval/weights.h"
#include "fuzz_support.h"
#include "search/search_limits.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/setup.h"
#include "uci/uci.h"

namespace {

// Deep enough to run every part of the counter, shallow enough to stay in milliseconds.
constexpr int MaxPerftDepth = 2;

// Both buffers live for the whole process: the debug log wraps whatever buffers the streams
// have when it is first switched on, and must never be left holding a dead one.
std::stringbuf& inputBuffer() {
  static std::stringbuf buffer;
  return buffer;
}
std::stringbuf& outputBuffer() {
  static std::stringbuf buffer;
  return buffer;
}

// A buffer that forgets everything, for the benchmark's report on standard error.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void redirectStreams() {
  static NullBuffer discarded;
  std::cin.rdbuf(&inputBuffer());
  std::cout.rdbuf(&outputBuffer());
  std::cerr.rdbuf(&discarded);
}

std::string firstWord(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  return word;
}

// "perft" passes the "Hash" and "Threads" texts on to the benchmark as words of its own
// argument line, and a spin keeps a value such as "16 x" as given: the words after the number
// then take the places of the depth and the position file, and the benchmark ends the process
// for want of a file called "x". Until "perft" passes the numbers instead, these two options
// get only the first word of their value here.
std::string withoutExtraWords(const std::string& line) {
  std::istringstream words(line);
  std::string word, name, value;
  words >> word >> word;
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;
  std::string lowered = name;
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lowered != "hash" && lowered != "threads") return line;
  words >> value;
  return "setoption name " + name + " value " + value;
}

// The line as the loop will get it; see the top of the file.
std::string boundedLine(const std::string& line) {
  const std::string command = firstWord(line);
  if (command == "setoption") return withoutExtraWords(line);
  if (command == "go") return "stop\n" + line;
  if (command == "bench") return "stop\nbench 16 1 1 current depth";
  if (command == "perft") {
    std::istringstream words(line);
    std::string word, depth;
    words >> word >> depth;
    if (leadingNumber(depth) > MaxPerftDepth) return "perft " + std::to_string(MaxPerftDepth);
  }
  return line;
}

// Everything outside the loop that a command may have changed, back to its start-up state.
void resetEngineState() {
  Options["Use Debug Log"].assign("false");
  initOptions(Options, processorCount());
  Options.setChangeAction("Hash", [](const EngineOption& o) {
    SharedTable.resize(std::min(o.asInt(), FuzzHashMegabytes));
  });
  Options.setChangeAction("Clear Hash", [](const EngineOption&) { SharedTable.clear(); });
  initEvaluation();
  SharedTable.resize(FuzzHashMegabytes);
  setupStates.reset();
  Signals.clear();
  Limits = SearchLimits();
}

// Every board diagram names its position in FEN; that text must read back.
void checkPrintedPositions(const std::string& output, const std::string& input) {
  static const std::string Marker = "\nFen is: ";
  for (size_t at = output.find(Marker); at != std::string::npos;
       at = output.find(Marker, at + 1)) {
    const size_t end = output.find('\n', at);
    const std::string fen = output.substr(at + Marker.size(), end - at - Marker.size());
    for (bool chess960 : {false, true}) {
      Position position;
      FUZZ_CHECK(bool(position.setFromFen(fen, chess960)), input + " printed " + fen);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  startEngineForFuzzing();
  static const bool redirected = (redirectStreams(), true);
  (void)redirected;
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string lines;
  std::istringstream reader(input);
  for (std::string line; std::getline(reader, line);) lines += boundedLine(line) + '\n';

  inputBuffer().str(lines);
  outputBuffer().str("");
  std::cin.clear();
  commandLoop("");

  checkPrintedPositions(outputBuffer().str(), input);
  resetEngineState();
  return 0;
}
