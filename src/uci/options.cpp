#include "uci/options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <istream>
#include <thread>

namespace {

// The transposition table's default and largest size in megabytes. The WebAssembly engine
// keeps all its memory in one shared array that a browser reserves at its largest at start and
// never gives back once grown, and that holds at most 512 MB here (see CMakeLists.txt): its
// table starts small and stops at 256, which still takes the benchmark's 128.
#if defined(__EMSCRIPTEN__)
constexpr int32_t HashDefaultMegabytes = 16;
constexpr int32_t HashMaximumMegabytes = 256;
#else
constexpr int32_t HashDefaultMegabytes = 32;
constexpr int32_t HashMaximumMegabytes = 8192;
#endif

bool equalNoCase(const std::string& a, const std::string& b) {
  return !LessNoCase()(a, b) && !LessNoCase()(b, a);
}

}  // namespace

int32_t leadingNumber(const std::string& text) {
  long long number = std::strtoll(text.c_str(), nullptr, 10);
  return int32_t(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------------------------------------
// EngineOption

EngineOption EngineOption::check(bool value, OptionAction action) {
  EngineOption option;
  option.defaultText = option.currentText = value ? "true" : "false";
  option.typeName = "check";
  option.onChange = std::move(action);
  return option;
}

EngineOption EngineOption::text(const std::string& value, OptionAction action) {
  EngineOption option;
  option.defaultText = option.currentText = value;
  option.typeName = "string";
  option.onChange = std::move(action);
  return option;
}

EngineOption EngineOption::spin(int32_t value, int32_t lower, int32_t upper,
                                OptionAction action) {
  EngineOption option;
  option.defaultText = option.currentText = std::to_string(value);
  option.typeName = "spin";
  option.lowerBound = lower;
  option.upperBound = upper;
  option.onChange = std::move(action);
  return option;
}

EngineOption EngineOption::button(OptionAction action) {
  EngineOption option;
  option.onChange = std::move(action);
  return option;
}

EngineOption EngineOption::combo(const std::string& value, std::vector<std::string> choices,
                                OptionAction action) {
  EngineOption option;
  option.defaultText = option.currentText = value;
  option.typeName = "combo";
  option.comboChoices = std::move(choices);
  option.onChange = std::move(action);
  return option;
}

int EngineOption::asInt() const {
  std::string value = asText();
  if (typeName == "spin") return leadingNumber(value);
  return value == "true" ? 1 : 0;
}

// The value lock is held only for the copy in or out of the text, never while a change action
// runs (actions read other options).
std::string EngineOption::asText() const {
  if (!valueLock.mutex) return currentText;
  std::lock_guard<std::mutex> guard(*valueLock.mutex);
  return currentText;
}

bool EngineOption::assign(const std::string& value) {
  // 1-3: reject what the option cannot hold before anything changes; a combo takes only one of
  // its choices, in the choice's own spelling.
  if (typeName != "button" && value.empty()) return false;
  if (typeName == "check" && value != "true" && value != "false") return false;
  if (typeName == "spin") {
    int32_t number = leadingNumber(value);
    if (number < lowerBound || number > upperBound) return false;
  }

  std::string stored = value;
  if (typeName == "combo") {
    const auto choice = std::find_if(comboChoices.begin(), comboChoices.end(),
                                     [&value](const std::string& c) { return equalNoCase(c, value); });
    if (choice == comboChoices.end()) return false;
    stored = *choice;
  }

  // 4. Stored exactly as given: a spin keeps any letters after its number.
  if (typeName != "button") {
    std::unique_lock<std::mutex> guard;
    if (valueLock.mutex) guard = std::unique_lock<std::mutex>(*valueLock.mutex);
    currentText = stored;
  }

  // 5. The action sees the new value.
  if (onChange) onChange(*this);
  return true;
}

// ---------------------------------------------------------------------------------------------
// OptionRegistry

bool LessNoCase::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
      });
}

EngineOption& OptionRegistry::operator[](const std::string& name) {
  std::lock_guard<std::mutex> guard(mapLock);
  auto found = options.find(name);
  if (found != options.end()) return found->second;
  EngineOption option;
  option.listingIndex = options.size();
  EngineOption& stored = options.emplace(name, std::move(option)).first->second;
  stored.valueLock.mutex = &valueLock;
  return stored;
}

bool OptionRegistry::contains(const std::string& name) const {
  std::lock_guard<std::mutex> guard(mapLock);
  return options.count(name) != 0;
}

void OptionRegistry::add(const std::string& name, EngineOption option) {
  std::lock_guard<std::mutex> guard(mapLock);
  option.listingIndex = options.size();
  options.insert_or_assign(name, std::move(option)).first->second.valueLock.mutex = &valueLock;
}

bool OptionRegistry::setChangeAction(const std::string& name, OptionAction action) {
  std::lock_guard<std::mutex> guard(mapLock);
  auto found = options.find(name);
  if (found == options.end()) return false;
  found->second.onChange = std::move(action);
  return true;
}

std::vector<std::pair<std::string, EngineOption>> OptionRegistry::inListingOrder() const {
  std::vector<std::pair<std::string, EngineOption>> listing;
  {
    std::lock_guard<std::mutex> mapGuard(mapLock);
    std::lock_guard<std::mutex> valueGuard(valueLock);
    listing.assign(options.begin(), options.end());
  }
  std::stable_sort(listing.begin(), listing.end(), [](const auto& a, const auto& b) {
    return a.second.index() < b.second.index();
  });
  return listing;
}

void OptionRegistry::clear() {
  std::lock_guard<std::mutex> guard(mapLock);
  options.clear();
}

std::size_t OptionRegistry::size() const {
  std::lock_guard<std::mutex> guard(mapLock);
  return options.size();
}

// ---------------------------------------------------------------------------------------------
// Building the registry

unsigned processorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void initOptions(OptionRegistry& registry, unsigned processors) {
  processors = std::max(1u, processors);
  // Splitting pays off at shallower depths when there are few threads to feed.
  const int32_t minSplitDepth = processors < 8 ? 4 : 7;
  const int32_t threads = int32_t(std::min(processors, 32u));

  registry.clear();
  // The order of these lines is the order the "uci" reply lists them in. The actions (the
  // debug log, the threads, the transposition table, the evaluation weights) are the engine's,
  // which attaches them with setChangeAction.
  registry.add("Use Debug Log", EngineOption::check(false));
  registry.add("Use Search Log", EngineOption::check(false));
  registry.add("Search Log Filename", EngineOption::text("SearchLog.txt"));
  registry.add("Book File", EngineOption::text("book.bin"));
  registry.add("Best Book Move", EngineOption::check(false));
  registry.add("Mobility (Middle Game)", EngineOption::spin(100, 0, 200));
  registry.add("Mobility (Endgame)", EngineOption::spin(100, 0, 200));
  registry.add("Passed Pawns (Middle Game)", EngineOption::spin(100, 0, 200));
  registry.add("Passed Pawns (Endgame)", EngineOption::spin(100, 0, 200));
  registry.add("Space", EngineOption::spin(100, 0, 200));
  registry.add("Aggressiveness", EngineOption::spin(100, 0, 200));
  registry.add("Cowardice", EngineOption::spin(100, 0, 200));
  registry.add("Evaluation", EngineOption::combo(ClassicChoice, {ClassicChoice, NetworkChoice}));
  registry.add("Network File", EngineOption::text(BuiltInNetworkChoice));
  registry.add("Min Split Depth", EngineOption::spin(minSplitDepth, 4, 7));
  registry.add("Max Threads per Split Point", EngineOption::spin(5, 4, 8));
  registry.add("Threads", EngineOption::spin(threads, 1, 32));
  registry.add("Use Sleeping Threads", EngineOption::check(true));
  registry.add("Parallel Search", EngineOption::combo(SplitPointsChoice,
                                                      {SplitPointsChoice, SharedTableChoice}));
  registry.add("Hash", EngineOption::spin(HashDefaultMegabytes, 4, HashMaximumMegabytes));
  registry.add("Clear Hash", EngineOption::button());
  registry.add("Ponder", EngineOption::check(true));
  registry.add("OwnBook", EngineOption::check(false));
  registry.add("MultiPV", EngineOption::spin(1, 1, 500));
  registry.add("Skill Level", EngineOption::spin(20, 0, 20));
  registry.add("Emergency Move Horizon", EngineOption::spin(40, 0, 50));
  registry.add("Emergency Base Time", EngineOption::spin(200, 0, 30000));
  registry.add("Emergency Move Time", EngineOption::spin(70, 0, 5000));
  registry.add("Minimum Thinking Time", EngineOption::spin(20, 0, 5000));
  registry.add("Slow Mover", EngineOption::spin(100, 10, 1000));
  registry.add("UCI_Chess960", EngineOption::check(false));
  registry.add("UCI_AnalyseMode", EngineOption::check(false));
}

// ---------------------------------------------------------------------------------------------
// The "setoption" command

SetOptionRequest setOption(OptionRegistry& registry, std::istream& arguments) {
  SetOptionRequest request;
  std::string word;

  // 1. The first word is normally "name"; whatever it is, it is skipped.
  arguments >> word;

  // 2. The name runs up to the word "value"; 3. the value is everything after it. Both are
  // rejoined with single blanks, so runs of blanks collapse.
  while (arguments >> word && word != "value")
    request.name += (request.name.empty() ? "" : " ") + word;
  while (arguments >> word) request.value += (request.value.empty() ? "" : " ") + word;

  // 4. Unknown names are for the caller to report.
  request.known = registry.contains(request.name);
  if (request.known) registry[request.name].assign(request.value);
  return request;
}
