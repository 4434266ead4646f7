// Bytes from the fuzzer as lines of input to the engine's own command loop. The loop reads
// them from its input stream until "quit" or the end of the input and then returns, so one
// process runs input after input; between inputs everything the loop may have changed outside
// itself (options, weights, the debug log, the table, the records, the signals) goes back to
// its start-up state.
//
// The lines reach the loop as written, except where a command could run for minutes: "perft"
// depths are capped and "bench" runs one shallow position; and the search log's file name loses
// its directories (see boundedSetOption). A "go", "bench" or "perft" stops the running search
// itself, and the end of the input ends the loop like "quit", which stops any search too.
//
// Beyond no crash, no undefined behaviour and no hang: every search answers with exactly one
// "bestmove", and every "Fen is:" line the loop prints reads back as a position.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "board/position.h"
#include "fuzz_support.h"
#include "search/search_limits.h"
#include "search/search_context.h"
#include "search/tt.h"
#include "uci/evaluation_options.h"
#include "uci/option_table.h"
#include "uci/options.h"
#include "uci/setup.h"
#include "uci/uci.h"
#include "uci/settings.h"

namespace {

// Deep enough to run every part of the counter, shallow enough to stay in milliseconds.
constexpr int MaxPerftDepth = 2;

std::string firstWord(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  return word;
}

// Search log files named in this input, removed after it with the debug log.
std::set<std::string>& writtenFiles() {
  static std::set<std::string> names;
  return names;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The search log may be given any path; the fuzzer may only write into its working directory,
// so the name loses its directories on its way in.
std::string boundedSetOption(const std::string& line) {
  std::istringstream words(line);
  std::string word, name, value;
  words >> word >> word;
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;
  const std::string option = lowerCase(name);
  if (option == "search log filename") {
    while (words >> word) value += (value.empty() ? "" : " ") + word;
    value = value.substr(value.find_last_of('/') + 1);
    writtenFiles().insert(value);
    return "setoption name " + name + " value " + value;
  }
  return line;
}

// The line as the loop will get it; see the top of the file.
std::string boundedLine(const std::string& line) {
  const std::string command = firstWord(line);
  if (command == "setoption") return boundedSetOption(line);
  if (command == "bench") return "bench 16 1 1 current depth";
  if (command == "perft") {
    std::istringstream words(line);
    std::string word, depth;
    words >> word >> depth;
    if (leadingNumber(depth) > MaxPerftDepth)
      return "perft " + std::to_string(MaxPerftDepth);
    return line;
  }
  return line;
}

// Everything outside the loop that a command may have changed, back to its start-up state.
// The loop has returned, so no search runs: option changes it held back run first, while the
// options they refer to still exist.
void resetEngineState() {
  UciSession& engine = fuzzEngine();
  ThreadPool& pool = engine.pool();
  pool.runDeferredActions();
  engine.options()[optionName(&EngineSettings::debugLog)].assign("false");
  engine.options()[optionName(&EngineSettings::searchLog)].assign("false");
  resetOptionsForFuzzing();
  pool.applyThreadSettings(threadSettings(engine.options()));
  pool.resources().table().resize(FuzzHashMegabytes);
  engine.loopPosition().reset();
  pool.forgetPastSearches();
  writtenFiles().insert("SearchLog.txt");
  writtenFiles().insert("io_log.txt");
  for (const std::string& name : writtenFiles()) std::remove(name.c_str());
  writtenFiles().clear();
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

// Every search the loop started, by "go" or by "bench" (which searches one position here),
// answered with exactly one "bestmove" line by the time the loop returned.
void checkBestMoves(const std::string& lines, const std::string& output, const std::string& input) {
  int searches = 0;
  std::istringstream commands(lines);
  for (std::string line; std::getline(commands, line);) {
    const std::string command = firstWord(line);
    if (command == "quit") break;
    if (command == "go" || command == "bench") ++searches;
  }
  int answers = 0;
  std::istringstream replies(output);
  for (std::string line; std::getline(replies, line);)
    if (line.rfind("bestmove ", 0) == 0) ++answers;
  FUZZ_CHECK(answers == searches, input + ": " + std::to_string(searches) + " searches, "
                                      + std::to_string(answers) + " bestmove lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UciSession& engine = fuzzEngine();
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string lines;
  std::istringstream reader(input);
  for (std::string line; std::getline(reader, line);) lines += boundedLine(line) + '\n';

  // The loop's stream ended with the last input; it reads the new one from the start.
  fuzzInput().str(lines);
  fuzzOutput().str("");
  fuzzInputStream().clear();
  engine.commandLoop();

  const std::string output = fuzzOutput().str();
  // Replaying one input by hand: QUENMOOR_FUZZ_ECHO=1 shows the lines sent and the replies.
  static const bool echo = std::getenv("QUENMOOR_FUZZ_ECHO") != nullptr;
  if (echo) std::fprintf(stderr, "%s---\n%s", lines.c_str(), output.c_str());
  checkPrintedPositions(output, input);
  checkBestMoves(lines, output, input);
  resetEngineState();
  return 0;
}
