// The engine's options, each written once: its name, the field of the typed settings
// (uci/settings.h) its value goes to, its bounds or choices, and what its change does to an
// engine. The table builds the registry, the "uci" reply (which lists the registry), the typed
// settings (read back through the same fields) and the session's change actions. An option's
// type follows from its field: an int is a spin, a bool a check, a text a string, an
// enumeration a combo, and no field a button. Its default is the field's value in the default
// settings.
//
// Adding an option is one line of the table in option_table.cpp, and a field for it in
// EngineSettings when it has a value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "eval/evaluate.h"
#include "threads/thread_pool.h"
#include "uci/options.h"

struct EngineSettings;

// The choices of "Parallel Search": threads share nodes at split points, or every thread
// deepens on its own from the root and they share the table.
inline constexpr const char* SplitPointsChoice = "Split Points";
inline constexpr const char* SharedTableChoice = "Shared Table";

// The choices of "Evaluation": the hand-written terms, or the learned network; and the value of
// "Network File" that names the network built into the program.
inline constexpr const char* ClassicChoice = "Classic";
inline constexpr const char* NetworkChoice = "Network";
inline constexpr const char* BuiltInNetworkChoice = "<empty>";

// What a change of the option does to the engine beyond storing its value; the session
// attaches one action for each kind.
enum class OptionEffect {
  None,         // read with the settings of the next search
  DebugLog,     // the log of the engine's input and output starts or stops at once
  TableSize,    // the transposition table is resized, between searches
  ClearTable,   // the transposition table is emptied, between searches
  Threads,      // the pool takes the thread settings, between searches
  Weights,      // the evaluation weights are rebuilt, between searches
  NetworkFile,  // the network is loaded, between searches
  SearchLog,    // the reporter's search log moves or stops, between searches
};

struct SpinBounds {
  int32_t min = 0;
  int32_t max = 0;
};

// One field of a settings value: where an option's value goes and where its default comes from.
// A combo's field is an enumeration whose enumerators are its choices, in order.
class OptionField {
 public:
  OptionField() = default;  // a button's: it has no value
  // Implicit, so that a table entry's field is written as the member it is.
  OptionField(int& field) : target(&field) {}
  OptionField(bool& field) : target(&field) {}
  OptionField(std::string& field) : target(&field) {}
  OptionField(EvaluationKind& field) : target(&field) {}
  OptionField(ParallelMode& field) : target(&field) {}

  // A registry option of the field's type (so a button for none) whose default is the
  // field's value.
  EngineOption option(SpinBounds bounds, std::span<const char* const> choices) const;
  // The value as an option's text; a combo's is its choice.
  std::string text(std::span<const char* const> choices) const;
  // Stores the option's value as the option reads: a spin as its number, a check as whether it
  // is "true", a combo as the index of its choice (the first when it is none of them).
  void store(const EngineOption& option, std::span<const char* const> choices) const;
  // The same field of the same settings value.
  bool operator==(const OptionField&) const = default;

 private:
  std::variant<std::monostate, int*, bool*, std::string*, EvaluationKind*, ParallelMode*> target;
};

struct OptionEntry {
  const char* name;
  // The option's field in a settings value; null for a button.
  OptionField (*field)(EngineSettings& settings);
  OptionEffect effect = OptionEffect::None;
  SpinBounds bounds{};                     // spins
  std::span<const char* const> choices{};  // combos
};

// Every option, in the order the "uci" reply lists them.
std::span<const OptionEntry> optionTable();

// Fills the registry with all engine options at their defaults for a machine with this many
// logical processors (uci/settings.h), replacing whatever it held. No action runs, and none is
// attached: the actions act on an engine, which attaches them itself.
void initOptions(OptionRegistry& registry, unsigned processorCount);

// The name of the option whose value goes to `field` of `probe`; throws std::logic_error when
// no option's does.
const char* optionNameOf(EngineSettings& probe, const OptionField& field);
// optionName (uci/settings.h) finds a name by its field without spelling it.
