#include "uci/uci.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "build_date.h"
#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "search/search_state.h"
#include "search/tables.h"
#include "search/tt.h"
#include "uci/benchmark.h"
#include "uci/engine.h"
#include "uci/evaluation_options.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/setup.h"
#include "uci/settings.h"
#include "uci/uci_reporter.h"

ThreadPool Threads;

namespace {

// Build constants of the identification text. With no version, the build date stands in; the
// build supplies it, in the compiler's __DATE__ form, so that the package has the same date.
constexpr std::string_view VersionText = "";
constexpr std::string_view BuildTag = "";
constexpr std::string_view BuildDate = QUENMOOR_BUILD_DATE;
constexpr std::string_view AuthorsText = "the Quenmoor developers";
// What the build runs on, named by the instructions it was compiled for.
#if defined(__wasm32__)
constexpr std::string_view TargetText = " wasm32";
#elif defined(__x86_64__) && defined(__POPCNT__) && defined(__SSE4_2__)
constexpr std::string_view TargetText = " 64bit SSE4.2";
#else
constexpr std::string_view TargetText = sizeof(void*) == 8 ? " 64bit" : " 32bit";
#endif

// ---------------------------------------------------------------------------------------------
// Command handlers. Each takes the words after the command; returning false makes the loop
// answer the line as an unknown command (for instance when a required argument is missing).

// The loop's position, owned by the main search thread; the undo records of the moves that
// "position" played on it live in setupStates.
struct LoopState {
  Position position;

  LoopState() { position.setFromFen(StartFen, false); }
};

using CommandHandler = bool (*)(LoopState&, std::istringstream& arguments);

bool stopCommand(LoopState&, std::istringstream&) {
  // Every search thread unwinds once the first iteration is complete, a held search is
  // released, and its "bestmove" is out before the loop reads on.
  Threads.stopSearch();
  return true;
}

bool quitCommand(LoopState&, std::istringstream&) {
  // The engine ends: the search answers at once with whatever it has.
  Threads.abortSearch();
  return true;
}

bool ponderHitCommand(LoopState&, std::istringstream&) {
  // The opponent played the move the engine was pondering on, so the search now runs on the
  // clock. A search that already finished while pondering only waited for this word to give
  // its "bestmove".
  Threads.ponderhit();
  return true;
}

bool newGameCommand(LoopState&, std::istringstream&) { return true; }

bool isReadyCommand(LoopState&, std::istringstream&) {
  // Answered at once, even while a search runs: the interface only wants to know that the
  // engine is listening.
  writeLine("readyok");
  return true;
}

bool setOptionCommand(LoopState&, std::istringstream& arguments) {
  SetOptionRequest request = setOption(Options, arguments);
  if (!request.known) writeLine("No such option: " + request.name);
  return true;
}

bool uciCommand(LoopState&, std::istringstream&) {
  writeLine(uciReply());
  return true;
}

bool positionCommand(LoopState& state, std::istringstream& arguments) {
  positionCommand(state.position, arguments);
  return true;
}

bool goCommand(LoopState& state, std::istringstream& arguments) {
  goCommand(state.position, arguments);
  return true;
}

bool diagramCommand(LoopState& state, std::istringstream&) {
  writeLine(boardDiagram(state.position));
  return true;
}

bool flipCommand(LoopState& state, std::istringstream&) {
  state.position.mirror();
  return true;
}

bool evalCommand(LoopState& state, std::istringstream&) {
  // The breakdown evaluates through caches of its own, never those a running search uses.
  writeLine(traceEvaluation(state.position, Threads.context().weights));
  return true;
}

bool keyCommand(LoopState& state, std::istringstream&) {
  writeLine(keysText(state.position));
  return true;
}

bool benchCommand(LoopState& state, std::istringstream& arguments) {
  benchmark(state.position, arguments);
  return true;
}

bool perftCommand(LoopState& state, std::istringstream& arguments) {
  return perftCommand(state.position, arguments);
}

struct Command {
  std::string_view name;
  CommandHandler handler;
};

// Matched exactly and case-sensitively against the first word of the line.
constexpr Command Commands[] = {
    {"quit", quitCommand},
    {"stop", stopCommand},
    {"ponderhit", ponderHitCommand},
    {"ucinewgame", newGameCommand},
    {"isready", isReadyCommand},
    {"setoption", setOptionCommand},
    {"uci", uciCommand},
    {"position", positionCommand},
    {"go", goCommand},
    {"d", diagramCommand},
    {"flip", flipCommand},
    {"eval", evalCommand},
    {"key", keyCommand},
    {"bench", benchCommand},
    {"perft", perftCommand},
};

// Runs one line; returns its first word.
std::string execute(LoopState& state, const std::string& line) {
  std::istringstream arguments(line);
  std::string token;
  arguments >> token;

  // Option changes held back while the last search ran take effect before anything else.
  Threads.runDeferredActions();

  for (const Command& command : Commands)
    if (command.name == token) {
      if (command.handler(state, arguments)) return token;
      break;
    }
  writeLine("Unknown command: " + line);
  return token;
}

}  // namespace

std::string buildStamp(std::string_view buildDate) {
  std::istringstream words{std::string(buildDate)};
  std::string month, day, year;
  words >> month >> day >> year;

  // The month's number is its position in this list of three-letter names.
  constexpr std::string_view Months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
  std::size_t offset = month.size() == 3 ? Months.find(month) : std::string_view::npos;
  int monthNumber = offset == std::string_view::npos ? 0 : int(offset / 4 + 1);

  auto twoDigits = [](std::string text) {
    text = text.size() > 2 ? text.substr(text.size() - 2) : text;
    return std::string(2 - text.size(), '0') + text;
  };
  return twoDigits(year) + twoDigits(std::to_string(monthNumber)) + twoDigits(day);
}

std::string engineInfo(bool forUci) {
  std::string info = "Quenmoor ";
  info.append(VersionText);
  if (VersionText.empty()) {
    info.append(BuildTag);
    info.append(" ");
    info.append(buildStamp(BuildDate));
  }
  info.append(TargetText);
  info += forUci ? "\nid author " : " by ";
  info += AuthorsText;
  return info;
}

std::string uciReply() {
  std::string reply = "id name " + engineInfo(true) + "\n";
  // Each option line starts with a newline, so an empty line follows "id author".
  for (const auto& [name, option] : Options.inListingOrder()) {
    reply += "\noption name " + name + " type " + option.type();
    if (option.type() != "button") reply += " default " + option.defaultValue();
    if (option.type() == "spin")
      reply += " min " + std::to_string(option.min()) + " max " + std::to_string(option.max());
    for (const std::string& choice : option.choices()) reply += " var " + choice;
  }
  reply += "\nuciok";
  return reply;
}

std::string joinArguments(int argc, const char* const argv[]) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(argv[i]) + " ";
  return line;
}

void commandLoop(const std::string& firstCommandLine) {
  LoopState state;
  std::string line, token;

  while (token != "quit") {
    // 1. The command-line arguments, when given, are the only command. End of input, or a
    // failed read, ends the engine just as "quit" does.
    if (!firstCommandLine.empty())
      line = firstCommandLine;
    else if (!std::getline(std::cin, line))
      line = "quit";

    // 2. Dispatch on the first word.
    token = execute(state, line);

    // 3. A command given on the command line runs once; then the engine shuts down after
    // waiting for any search it started.
    if (!firstCommandLine.empty()) {
      Threads.awaitIdle();
      break;
    }
  }
}

void tableUnavailable(int megabytes) {
  std::cout.flush();
  std::cerr << "Failed to allocate " << megabytes << "MB for transposition table." << std::endl;
  std::exit(EXIT_FAILURE);
}

void resizeTable(TranspositionTable& table, int megabytes) {
  const size_t earlierBytes = table.sizeInBytes();
  const ResizeOutcome outcome = table.resize(megabytes);
  if (outcome == ResizeOutcome::AsAsked) return;
  if (outcome == ResizeOutcome::NoTable) tableUnavailable(megabytes);

  // The engine goes on with the table it could get, and says so in one line. "Hash" takes
  // that size, so that it reads as what the table holds; the change action this runs finds
  // the size already held and does nothing.
  const bool keptEarlierSize = table.sizeInBytes() == earlierBytes;
  const int heldMegabytes = int(table.sizeInBytes() >> 20);
  writeLine("info string Failed to allocate " + std::to_string(megabytes) +
            "MB for transposition table; " + (keptEarlierSize ? "keeping " : "using ") +
            std::to_string(heldMegabytes) + "MB");
  Options["Hash"].assign(std::to_string(heldMegabytes));
}

void attachOptionActions(int hashLimitMegabytes) {
  Options.setChangeAction("Hash", [hashLimitMegabytes](const EngineOption& o) {
    Threads.runWhenIdle([&o, hashLimitMegabytes] {
      resizeTable(Threads.context().table, std::min(o.asInt(), hashLimitMegabytes));
    });
  });
  Options.setChangeAction("Clear Hash", [](const EngineOption&) {
    Threads.runWhenIdle([] { Threads.context().table.clear(); });
  });
  for (const char* name : {"Threads", "Min Split Depth", "Max Threads per Split Point",
                           "Use Sleeping Threads", "Parallel Search"})
    Options.setChangeAction(name, [](const EngineOption&) {
      Threads.runWhenIdle([] { Threads.applyThreadSettings(threadSettings(Options)); });
    });
  for (const char* name : {"Mobility (Middle Game)", "Mobility (Endgame)",
                           "Passed Pawns (Middle Game)", "Passed Pawns (Endgame)", "Space",
                           "Aggressiveness", "Cowardice", "UCI_AnalyseMode"})
    Options.setChangeAction(name, [](const EngineOption&) { Threads.runWhenIdle(initEvaluation); });
}

void startEngine(int hashMegabytes) {
  // 1. Attack tables, then the hashing keys and placement scores, which use them.
  initBitboards();
  initKeys();

  // 2. Exact king-and-pawn-versus-king knowledge, then the search's reduction and pruning
  //    tables.
  buildKpkBitbase();
  initSearchTables();

  // 3. The evaluation weights from their options.
  initEvaluation();

  // 4. The timer, the main search thread (owner of the loop's position and its caches), then
  //    the further search threads "Threads" asks for. The searches report in the protocol.
  static UciReporter protocolReporter;
  Threads.context().reporter = &protocolReporter;
  Threads.init(threadSettings(Options));

  // 5. The transposition table, with every page provided. Without an earlier size to fall
  //    back to, a failed allocation ends the process with a message.
  if (Threads.context().table.resize(hashMegabytes) != ResizeOutcome::AsAsked)
    tableUnavailable(hashMegabytes);
}
