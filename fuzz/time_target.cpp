// "go" argument text and the time options from the fuzzer, through parseGo into the time
// manager. Whatever the limits and options, both budgets lie between 0 and the clock of the
// side to move, the optimum within the maximum; extra time for an unstable line only adds; and
// a new start forgets it.
//
// Input: the first line is the text after "go". The words of the second line are assigned in
// turn to "Emergency Move Horizon", "Emergency Base Time", "Emergency Move Time", "Minimum
// Thinking Time", "Slow Mover" and "Ponder" (the registry ignores values out of range, as
// for "setoption"), then read as the game ply and the two best-move change counts.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "board/position.h"
#include "fuzz_support.h"
#include "search/search_limits.h"
#include "search/time_manager.h"
#include "uci/options.h"
#include "uci/settings.h"
#include "uci/setup.h"

namespace {

const char* const TimeOptions[] = {"Emergency Move Horizon", "Emergency Base Time",
                                   "Emergency Move Time", "Minimum Thinking Time", "Slow Mover",
                                   "Ponder"};

// The next word as a count that cannot be negative; 0 when there is none.
int nextCount(std::istream& words) {
  std::string word;
  if (!(words >> word)) return 0;
  return std::max(0, int(leadingNumber(word)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzEngine();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream lines(input);
  std::string goText, settingsText;
  std::getline(lines, goText);
  std::getline(lines, settingsText);

  // 1. The options at their defaults, then the values given.
  static OptionRegistry options;
  initOptions(options, processorCount());
  std::istringstream settings(settingsText);
  for (const char* name : TimeOptions) {
    std::string value;
    if (settings >> value) options[name].assign(value);
  }
  const int gamePly = nextCount(settings);
  const int changes = nextCount(settings);
  const int previousChanges = nextCount(settings);
  const Color us = gamePly % 2 ? Black : White;

  // 2. The limits as "go" reads them.
  static const Position start = [] {
    Position p;
    p.setFromFen(StartFen, false);
    return p;
  }();
  std::istringstream goWords(goText);
  const SearchRequest request = parseGo(start, goWords, SearchSettings());

  // 3. Both budgets within the clock, the optimum within the maximum.
  const TimeSettings timeSettings = searchSettings(options).time;
  TimeManager manager;
  manager.start(request.limits, gamePly, us, timeSettings);
  const int available = manager.availableTime();
  const int maximum = manager.maximumTime();
  const int64_t clock = std::max(0, request.limits.time[us]);
  FUZZ_CHECK(available >= 0 && maximum >= 0, input);
  FUZZ_CHECK(available <= maximum, input);
  FUZZ_CHECK(maximum <= clock, input);

  // 4. An unstable line only ever adds time; a new start takes it away again.
  manager.setLineInstability(changes, previousChanges);
  FUZZ_CHECK(manager.availableTime() >= available, input);
  FUZZ_CHECK(manager.maximumTime() == maximum, input);
  manager.start(request.limits, gamePly, us, timeSettings);
  FUZZ_CHECK(manager.availableTime() == available && manager.maximumTime() == maximum, input);
  return 0;
}
