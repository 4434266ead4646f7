/*
 * Each row of one constant table ties an option's name to a function that picks its field out of a
 * settings value, and the functions here work from that table or from the fields it yields. A
 * picked field is a typed pointer, and the type it points to decides at compile time how the value
 * becomes a registry option, becomes text or is read back. Filling the registry points the fields
 * at a local set of defaults; the name lookup points them at the caller's probe. A field is good
 * only while its settings value lives.
 */
#include "uci/option_table.h"

#include <stdexcept>
#include <type_traits>

#include "uci/settings.h"

namespace {

// A combo's choices are its field's enumerators in order.
constexpr const char* EvaluationChoices[] = {ClassicChoice, NetworkChoice};
// The casts in option, text and store take an enumerator's number as its position in the choices.
// Renumbering the enumeration would make "Network" select something else, so it stops the build
// here.
static_assert(int(EvaluationKind::Classic) == 0 && int(EvaluationKind::Network) == 1);
constexpr const char* ParallelChoices[] = {SplitPointsChoice, SharedTableChoice};
static_assert(int(ParallelMode::SplitPoints) == 0 && int(ParallelMode::SharedTable) == 1);

// Shared by the seven weight options. The registry option made from it refuses a number outside
// the range, so 200 is taken while 201 leaves the old value in place.
constexpr SpinBounds Percent{0, 200};

// The order of the lines is the order of the "uci" reply.
constexpr OptionEntry Options[] = {
    {"Use Debug Log", [](EngineSettings& s) -> OptionField { return s.debugLog; },
     OptionEffect::DebugLog},
    {"Use Search Log", [](EngineSettings& s) -> OptionField { return s.searchLog; },
     OptionEffect::SearchLog},
    {"Search Log Filename", [](EngineSettings& s) -> OptionField { return s.searchLogFile; },
     OptionEffect::SearchLog},
    {"Book File", [](EngineSettings& s) -> OptionField { return s.search.book.file; }},
    {"Best Book Move", [](EngineSettings& s) -> OptionField { return s.search.book.bestMoveOnly; }},
    {"Mobility (Middle Game)",
     [](EngineSettings& s) -> OptionField { return s.weights.mobilityMidgame; },
     OptionEffect::Weights, Percent},
    {"Mobility (Endgame)",
     [](EngineSettings& s) -> OptionField { return s.weights.mobilityEndgame; },
     OptionEffect::Weights, Percent},
    {"Passed Pawns (Middle Game)",
     [](EngineSettings& s) -> OptionField { return s.weights.passedMidgame; },
     OptionEffect::Weights, Percent},
    {"Passed Pawns (Endgame)",
     [](EngineSettings& s) -> OptionField { return s.weights.passedEndgame; },
     OptionEffect::Weights, Percent},
    {"Space", [](EngineSettings& s) -> OptionField { return s.weights.space; },
     OptionEffect::Weights, Percent},
    {"Aggressiveness", [](EngineSettings& s) -> OptionField { return s.weights.aggressiveness; },
     OptionEffect::Weights, Percent},
    {"Cowardice", [](EngineSettings& s) -> OptionField { return s.weights.cowardice; },
     OptionEffect::Weights, Percent},
    {"Evaluation", [](EngineSettings& s) -> OptionField { return s.search.evaluation; },
     OptionEffect::None, {}, EvaluationChoices},
    {"Network File", [](EngineSettings& s) -> OptionField { return s.networkFile; },
     OptionEffect::NetworkFile},
    {"Min Split Depth",
     [](EngineSettings& s) -> OptionField { return s.threads.minimumSplitDepth; },
     OptionEffect::Threads, {4, 7}},
    {"Max Threads per Split Point",
     [](EngineSettings& s) -> OptionField { return s.threads.maxThreadsPerSplitPoint; },
     OptionEffect::Threads, {4, 8}},
    {"Threads", [](EngineSettings& s) -> OptionField { return s.threads.threads; },
     OptionEffect::Threads, {1, MaximumThreads}},
    {"Use Sleeping Threads",
     [](EngineSettings& s) -> OptionField { return s.threads.sleepingThreads; },
     OptionEffect::Threads},
    {"Parallel Search", [](EngineSettings& s) -> OptionField { return s.threads.mode; },
     OptionEffect::Threads, {}, ParallelChoices},
    {"Hash", [](EngineSettings& s) -> OptionField { return s.hashMegabytes; },
     OptionEffect::TableSize, {4, HashMaximumMegabytes}},
    {"Clear Hash", nullptr, OptionEffect::ClearTable},
    {"Ponder", [](EngineSettings& s) -> OptionField { return s.search.time.ponder; }},
    {"OwnBook", [](EngineSettings& s) -> OptionField { return s.search.book.ownBook; }},
    {"MultiPV", [](EngineSettings& s) -> OptionField { return s.search.multiPV; },
     OptionEffect::None, {1, 500}},
    {"Skill Level", [](EngineSettings& s) -> OptionField { return s.search.skillLevel; },
     OptionEffect::None, {0, 20}},
    {"Emergency Move Horizon",
     [](EngineSettings& s) -> OptionField { return s.search.time.emergencyMoveHorizon; },
     OptionEffect::None, {0, 50}},
    {"Emergency Base Time",
     [](EngineSettings& s) -> OptionField { return s.search.time.emergencyBaseTime; },
     OptionEffect::None, {0, 30000}},
    {"Emergency Move Time",
     [](EngineSettings& s) -> OptionField { return s.search.time.emergencyMoveTime; },
     OptionEffect::None, {0, 5000}},
    {"Minimum Thinking Time",
     [](EngineSettings& s) -> OptionField { return s.search.time.minimumThinkingTime; },
     OptionEffect::None, {0, 5000}},
    {"Slow Mover", [](EngineSettings& s) -> OptionField { return s.search.time.slowMover; },
     OptionEffect::None, {10, 1000}},
    {"UCI_Chess960", [](EngineSettings& s) -> OptionField { return s.chess960; }},
    {"UCI_AnalyseMode", [](EngineSettings& s) -> OptionField { return s.weights.analyseMode; },
     OptionEffect::Weights},
};

// False for int, bool, std::string and std::monostate, so one branch in each visitor below serves
// both enumerations.
template <typename Enum>
constexpr bool IsChoice = std::is_enum_v<Enum>;

}  // namespace

// ---------------------------------------------------------------------------------------------
// OptionField

EngineOption OptionField::option(SpinBounds bounds, std::span<const char* const> choices) const {
  // remove_pointer_t turns int* into int but leaves std::monostate as it is, which falls through
  // to the button. The value is copied into the option as its default, so the settings value need
  // not outlive the result.
  return std::visit(
      [bounds, choices](auto field) -> EngineOption {
        using Field = std::remove_pointer_t<decltype(field)>;
        // Discarded branches are not instantiated, which matters because std::monostate has no
        // *field. The bounds reach only a spin and the choices only a combo; other types ignore
        // them.
        if constexpr (std::is_same_v<Field, int>)
          return EngineOption::spin(*field, bounds.min, bounds.max);
        else if constexpr (std::is_same_v<Field, bool>) return EngineOption::check(*field);
        else if constexpr (std::is_same_v<Field, std::string>) return EngineOption::text(*field);
        else if constexpr (IsChoice<Field>)
          return EngineOption::combo(choices[std::size_t(*field)],
                                     {choices.begin(), choices.end()});
        else return EngineOption::button();
      },
      target);
}

// The choices must be those of the field's own table row, since the enumerator's number indexes
// them: ParallelMode::SharedTable is 1 and gives "Shared Table".
std::string OptionField::text(std::span<const char* const> choices) const {
  return std::visit(
      [choices](auto field) -> std::string {
        using Field = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, int>) return std::to_string(*field);
        else if constexpr (std::is_same_v<Field, bool>) return *field ? "true" : "false";
        else if constexpr (std::is_same_v<Field, std::string>) return *field;
        else if constexpr (IsChoice<Field>) return choices[std::size_t(*field)];
        else return "";
      },
      target);
}

// The way back from registry to settings. Const covers only the pointer held here, so the write
// reaches the settings value; a button's empty field matches no branch and stores nothing.
void OptionField::store(const EngineOption& option, std::span<const char* const> choices) const {
  std::visit(
      [&option, choices](auto field) {
        using Field = std::remove_pointer_t<decltype(field)>;
        // asInt drops letters after a spin's number, so a stored "5abc" arrives as 5.
        if constexpr (std::is_same_v<Field, int>) {
          *field = option.asInt();
        } else if constexpr (std::is_same_v<Field, bool>) {
          *field = option.asInt() != 0;
        } else if constexpr (std::is_same_v<Field, std::string>) {
          *field = option.asText();
        } else if constexpr (IsChoice<Field>) {
          // An exact comparison is enough because assign has already replaced the user's spelling
          // with the choice's own: "shared table" is held as "Shared Table" and matches at index
          // 1.
          const std::string value = option.asText();
          std::size_t index = 0;
          while (index < choices.size() && value != choices[index]) ++index;
          *field = Field(index < choices.size() ? index : 0);
        }
      },
      target);
}

// ---------------------------------------------------------------------------------------------
// The table

std::span<const OptionEntry> optionTable() { return Options; }

// Clearing first makes the listing indexes start at 0, because add numbers an option by the count
// already held. It also destroys the earlier options with their actions, so actions have to be
// attached after this call, and pointers from an earlier find no longer hold.
void initOptions(OptionRegistry& registry, unsigned processors) {
  // Not const because the table's functions take a mutable reference. It may end with this
  // function, as the options keep copies of the values.
  EngineSettings defaults = defaultSettings(processors);
  registry.clear();
  for (const OptionEntry& entry : Options) {
    // "Clear Hash" has a null function, which must not be called; the empty field makes it a
    // button.
    const OptionField field = entry.field ? entry.field(defaults) : OptionField();
    registry.add(entry.name, field.option(entry.bounds, entry.choices));
  }
}

// Two fields are equal when they hold the same pointer type and the same address, so `field` has
// to point into `probe` itself; the same member of another settings value matches nothing. The
// values stored there play no part.
const char* optionNameOf(EngineSettings& probe, const OptionField& field) {
  for (const OptionEntry& entry : Options)
    if (entry.field && entry.field(probe) == field) return entry.name;
  // A button's empty field ends here too, since rows without a function are skipped.
  throw std::logic_error("no option sets that field");
}
