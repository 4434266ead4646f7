#include "uci/uci.h"

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "build_date.h"
#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "eval/network_evaluation.h"
#include "search/search_state.h"
#include "search/tables.h"
#include "search/tt.h"
#include "uci/benchmark.h"
#include "uci/evaluation_options.h"
#include "uci/option_table.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/setup.h"
#include "uci/settings.h"
#include "uci/uci_reporter.h"

namespace {

// Build constants of the identification text. With no version, the build stamp stands in; the
// build supplies it from the same date as the packages' versions.
constexpr std::string_view VersionText = "";
constexpr std::string_view BuildTag = "";
constexpr std::string_view BuildStamp = QUENMOOR_BUILD_STAMP;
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
// Command handlers. Each takes the session and the words after the command; returning false
// makes the loop answer the line as an unknown command (for instance when a required argument
// is missing).

using CommandHandler = bool (*)(UciSession&, std::istringstream& arguments);

bool stopCommand(UciSession& session, std::istringstream&) {
  // Every search thread unwinds once the first iteration is complete, a held search is
  // released, and its "bestmove" is out before the loop reads on.
  session.pool().stopSearch();
  return true;
}

bool quitCommand(UciSession& session, std::istringstream&) {
  // The engine ends, the running search answering first as it does on "stop": at once, or
  // once its first iteration is complete, so that the move it plays has been searched.
  session.pool().stopSearch();
  return true;
}

bool ponderHitCommand(UciSession& session, std::istringstream&) {
  // The opponent played the move the engine was pondering on, so the search now runs on the
  // clock. A search that already finished while pondering only waited for this word to give
  // its "bestmove".
  session.pool().ponderhit();
  return true;
}

bool newGameCommand(UciSession&, std::istringstream&) { return true; }

bool isReadyCommand(UciSession& session, std::istringstream&) {
  // Answered at once, even while a search runs: the interface only wants to know that the
  // engine is listening.
  session.output().writeLine("readyok");
  return true;
}

bool setOptionCommand(UciSession& session, std::istringstream& arguments) {
  SetOptionRequest request = setOption(session.options(), arguments);
  if (!request.known) session.output().writeLine("No such option: " + request.name);
  return true;
}

bool uciCommand(UciSession& session, std::istringstream&) {
  session.output().writeLine(uciReply(session.options()));
  return true;
}

bool positionCommand(UciSession& session, std::istringstream& arguments) {
  // In the notation "UCI_Chess960" selects; a refused FEN says why and changes nothing.
  LoopPosition& board = session.loopPosition();
  const bool chess960 = engineSettings(session.options()).chess960;
  if (std::optional<std::string> refusal =
          setUpPosition(board.position, board.setupStates, arguments, chess960))
    session.output().writeLine("info string " + *refusal);
  return true;
}

bool goCommand(UciSession& session, std::istringstream& arguments) {
  // The running search has answered (the command loop ends it first); the search of the loop's
  // position starts and the loop reads on while it runs.
  const Position& position = session.loopPosition().position;
  session.pool().launchSearch(position,
                              parseGo(position, arguments, searchSettings(session.options())));
  return true;
}

bool diagramCommand(UciSession& session, std::istringstream&) {
  session.output().writeLine(boardDiagram(session.loopPosition().position));
  return true;
}

bool flipCommand(UciSession& session, std::istringstream&) {
  session.loopPosition().position.mirror();
  return true;
}

bool evalCommand(UciSession& session, std::istringstream&) {
  // The breakdown evaluates through caches of its own, never those a running search uses.
  const Position& position = session.loopPosition().position;
  const SearchContext& context = session.pool().context();
  if (searchSettings(session.options()).evaluation == EvaluationKind::Network)
    session.output().writeLine(traceNetworkEvaluation(position, context.resources().network()));
  else
    session.output().writeLine(traceEvaluation(position, context.resources().weights()));
  return true;
}

bool keyCommand(UciSession& session, std::istringstream&) {
  session.output().writeLine(keysText(session.loopPosition().position));
  return true;
}

bool benchCommand(UciSession& session, std::istringstream& arguments) {
  benchmark(session, session.loopPosition().position, arguments);
  return true;
}

bool perftCommand(UciSession& session, std::istringstream& arguments) {
  return perftCommand(session, session.loopPosition().position, arguments);
}

struct Command {
  std::string_view name;
  CommandHandler handler;
  // A new search: the running one, whatever its limits, answers before the line runs.
  bool startsSearch = false;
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
    {"go", goCommand, true},
    {"d", diagramCommand},
    {"flip", flipCommand},
    {"eval", evalCommand},
    {"key", keyCommand},
    {"bench", benchCommand},
    {"perft", perftCommand},
};

const Command* findCommand(std::string_view name) {
  for (const Command& command : Commands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace

std::string engineInfo(bool forUci) {
  std::string info = "Quenmoor ";
  info.append(VersionText);
  if (VersionText.empty()) {
    info.append(BuildTag);
    info.append(" ");
    info.append(BuildStamp);
  }
  info.append(TargetText);
  info += forUci ? "\nid author " : " by ";
  info += AuthorsText;
  return info;
}

std::string uciReply(const OptionRegistry& options) {
  std::string reply = "id name " + engineInfo(true) + "\n";
  // Each option line starts with a newline, so an empty line follows "id author".
  for (const auto& [name, option] : options.inListingOrder()) {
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

void buildEngineTables() {
  static std::once_flag built;
  std::call_once(built, [] {
    // 1. Attack tables, then the hashing keys and placement scores, which use them.
    initBitboards();
    initKeys();

    // 2. Exact king-and-pawn-versus-king knowledge, then the search's reduction and pruning
    //    tables.
    buildKpkBitbase();
    initSearchTables();
  });
}

// ---------------------------------------------------------------------------------------------
// The session

UciSession::UciSession(std::istream& input, std::ostream& output, std::ostream& errors,
                       SessionSettings sessionSettings)
    : input(input),
      settings(std::move(sessionSettings)),
      out(output, errors),
      debugLog(input, out),
      reporter([this](const std::string& text) { out.writeLine(text); }),
      threads(&reporter) {
  // 1. No search thread exists yet; the identification line comes first.
  out.writeLine(engineInfo(false));

  // 2. Every option at its default; no change action runs. The actions that would pull the
  //    table, the threads or the weights from under a running search wait until it has ended.
  initOptions(registry, settings.processors);
  attachOptionActions();

  // 3. Every table in dependency order, once for the process. The engine's evaluation weights
  //    already hold the values of the default options.
  buildEngineTables();

  // 4. The timer, the main search thread (owner of the loop's position and its caches), then
  //    the further search threads "Threads" asks for. The searches report in the protocol.
  if (settings.threadFactory) threads.useThreadFactory(*settings.threadFactory);
  if (std::optional<std::size_t> refused = threads.init(threadSettings(registry))) {
    fault(*refused == 0 ? Fault::EngineThread : Fault::HelperThread,
          "Failed to create thread number " + std::to_string(*refused));
    if (stopped()) return;
  }

  // 5. The transposition table.
  resizeTable(std::min(engineSettings(registry).hashMegabytes, settings.hashLimitMegabytes));

  // 6. The loop's position: the start position, without records.
  board.reset();
}

UciSession::~UciSession() {
  threads.stopSearch();
  threads.exit();
}

std::string UciSession::execute(const std::string& line) {
  std::istringstream arguments(line);
  std::string token;
  arguments >> token;

  // 1. A new search ends the running one first: it answers, whatever its limits.
  const Command* command = findCommand(token);
  if (command && command->startsSearch) threads.stopSearch();

  // 2. Option changes held back while the last search ran take effect before anything else.
  //    One that leaves the session stopped (without its table) leaves nothing to run the line
  //    with.
  threads.runDeferredActions();
  if (stopped()) return token;

  // 3. The command itself.
  if (command && command->handler(*this, arguments)) return token;
  out.writeLine("Unknown command: " + line);
  return token;
}

void UciSession::commandLoop(const std::string& firstCommandLine) {
  std::string line, token;

  while (token != "quit" && !stopped()) {
    // 1. The command-line arguments, when given, are the only command. End of input, or a
    // failed read, ends the engine just as "quit" does.
    if (!firstCommandLine.empty())
      line = firstCommandLine;
    else if (!std::getline(input, line))
      line = "quit";

    // 2. Dispatch on the first word.
    token = execute(line);

    // 3. A command given on the command line runs once; then the engine shuts down after
    // waiting for any search it started.
    if (!firstCommandLine.empty()) {
      threads.awaitIdle();
      break;
    }
  }
}

void UciSession::fault(Fault kind, const std::string& message) {
  const bool threadFault = kind == Fault::HelperThread || kind == Fault::EngineThread;
  if (settings.failureMode == FailureMode::EndProcess) {
    // 1. What was written so far is out, the debug log's copy included.
    out.flush();
    out.writeErrorLine(message);
    // 2. A thread fault skips every destructor: they would join threads that may still be
    //    inside their loops. Otherwise the debug log closes its file first, as it would at
    //    any exit.
    if (threadFault) std::_Exit(EXIT_FAILURE);
    debugLog.switchLog(false);
    std::exit(EXIT_FAILURE);
  }

  // In a host program only the engine stops, and only when it has nothing to search with.
  const bool cannotGoOn = kind == Fault::EngineThread || kind == Fault::TableMemory;
  if (cannotGoOn && !stoppedByFault.exchange(true, std::memory_order_acq_rel) &&
      settings.stopped)
    settings.stopped();
  out.writeErrorLine(message);
}

void UciSession::resizeTable(int megabytes) {
  TranspositionTable& table = threads.resources().table();
  const size_t earlierBytes = table.sizeInBytes();
  const ResizeOutcome outcome = table.resize(megabytes);
  if (outcome == ResizeOutcome::AsAsked) return;
  const std::string failed =
      "Failed to allocate " + std::to_string(megabytes) + "MB for transposition table";
  if (outcome == ResizeOutcome::NoTable) {
    fault(Fault::TableMemory, failed + ".");
    return;
  }

  // The engine goes on with the table it could get, and says so in one line. "Hash" takes
  // that size, so that it reads as what the table holds; the change action this runs finds
  // the size already held and does nothing.
  const bool keptEarlierSize = table.sizeInBytes() == earlierBytes;
  const int heldMegabytes = int(table.sizeInBytes() >> 20);
  out.writeLine("info string " + failed + "; " + (keptEarlierSize ? "keeping " : "using ") +
                std::to_string(heldMegabytes) + "MB");
  registry[optionName(&EngineSettings::hashMegabytes)].assign(std::to_string(heldMegabytes));
}

void UciSession::useNetworkFile(const std::string& file) {
  if (file == networkFile) return;
  EngineResources& resources = threads.resources();
  if (file == BuiltInNetworkChoice) {
    resources.useNetwork(builtInNetwork().network);
    networkFile = file;
    return;
  }
  NetworkLoad loaded = loadNetwork(file);
  if (!loaded) {
    // The network in use stays, and so does the name the option shows for it; the change
    // action this runs finds that name loaded and does nothing.
    out.writeLine("info string Network File " + file + " refused: " + loaded.error + "; keeping " +
                  (networkFile == BuiltInNetworkChoice ? "the built-in network" : networkFile));
    registry[optionName(&EngineSettings::networkFile)].assign(networkFile);
    return;
  }
  resources.useNetwork(std::move(loaded.network));
  networkFile = file;
}

void UciSession::logSearches() {
  const EngineSettings chosen = engineSettings(registry);
  reporter.logSearchesTo(chosen.searchLog ? std::optional<std::string>(chosen.searchLogFile)
                                          : std::nullopt);
}

void UciSession::applyThreadOptions() {
  if (std::optional<std::size_t> refused = threads.applyThreadSettings(threadSettings(registry)))
    fault(Fault::HelperThread, "Failed to create thread number " + std::to_string(*refused));
}

void UciSession::attachOptionActions() {
  const int hashLimitMegabytes = settings.hashLimitMegabytes;
  for (const OptionEntry& entry : optionTable()) {
    OptionAction action;
    switch (entry.effect) {
      case OptionEffect::None:
        continue;
      case OptionEffect::DebugLog:
        action = [this](const EngineOption& o) { debugLog.switchLog(o.asInt() != 0); };
        break;
      case OptionEffect::TableSize:
        action = [this, hashLimitMegabytes](const EngineOption& o) {
          threads.runWhenIdle([this, &o, hashLimitMegabytes] {
            resizeTable(std::min(o.asInt(), hashLimitMegabytes));
          });
        };
        break;
      case OptionEffect::ClearTable:
        action = [this](const EngineOption&) {
          threads.runWhenIdle([this] { threads.resources().table().clear(); });
        };
        break;
      case OptionEffect::Threads:
        action = [this](const EngineOption&) {
          threads.runWhenIdle([this] { applyThreadOptions(); });
        };
        break;
      case OptionEffect::Weights:
        action = [this](const EngineOption&) {
          threads.runWhenIdle(
              [this] { threads.resources().useWeights(weightsFromOptions(registry)); });
        };
        break;
      case OptionEffect::SearchLog:
        action = [this](const EngineOption&) { threads.runWhenIdle([this] { logSearches(); }); };
        break;
      case OptionEffect::NetworkFile:
        action = [this](const EngineOption& o) {
          threads.runWhenIdle([this, &o] { useNetworkFile(o.asText()); });
        };
        break;
    }
    registry.setChangeAction(entry.name, std::move(action));
  }
}
