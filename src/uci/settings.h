// The options as typed settings: the search's, the thread pool's, the evaluation's weights and
// the session's own. Their member initialisers are the options' defaults, but for the few that
// depend on the machine or the build, set here once (defaultSettings). The option table
// (uci/option_table.h) binds each option to its field; the values are read from the registry
// here and nowhere else.
#pragma once

#include <string>

#include "eval/weights.h"
#include "search/search_settings.h"
#include "threads/thread_pool.h"
#include "uci/option_table.h"

// The transposition table's default and largest size in megabytes. The WebAssembly engine
// keeps all its memory in one shared array that a browser reserves at its largest at start and
// never gives back once grown, and that holds at most 512 MB here (see CMakeLists.txt): its
// table starts small and stops at 256, which still takes the benchmark's 128.
#if defined(__EMSCRIPTEN__)
inline constexpr int HashDefaultMegabytes = 16;
inline constexpr int HashMaximumMegabytes = 256;
#else
inline constexpr int HashDefaultMegabytes = 32;
inline constexpr int HashMaximumMegabytes = 8192;
#endif

// The most search threads a pool runs.
inline constexpr int MaximumThreads = 32;

struct EngineSettings {
  SearchSettings search;
  ThreadSettings threads;
  WeightPercentages weights;
  int hashMegabytes = HashDefaultMegabytes;
  bool chess960 = false;  // castling written as the king taking its own rook
  bool debugLog = false;  // the engine's input and output copied to a file
  bool searchLog = false;  // a readable record of every search, kept in searchLogFile
  std::string searchLogFile = "SearchLog.txt";
  std::string networkFile = BuiltInNetworkChoice;
};

// The name of the option whose value goes to the field the members lead to from
// EngineSettings, so that code setting an option need not spell it (a field of a type no option
// has does not compile):
//     options[optionName(&EngineSettings::threads, &ThreadSettings::threads)].assign("2");
// A settings value of its own stands for the fields: only their addresses are compared, and an
// address with its type is one field, never the struct that starts with it.
template <typename... Members>
const char* optionName(Members... path) {
  EngineSettings probe;
  return optionNameOf(probe, OptionField((probe .* ... .* path)));
}

// The number of logical processors, at least 1.
unsigned processorCount();

// The options' defaults on a machine with this many logical processors: as many threads, up to
// the pool's largest, and a split depth that suits them.
EngineSettings defaultSettings(unsigned processors);

// The settings the registry's options hold now.
EngineSettings engineSettings(const OptionRegistry& options);
// The parts of them the search and the thread pool take.
SearchSettings searchSettings(const OptionRegistry& options);
ThreadSettings threadSettings(const OptionRegistry& options);
