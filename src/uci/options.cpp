/*
 * Keeps each option's value as text and interprets it anew on each numeric read. A "setoption"
 * line is split into name and value, the name is looked up without regard to case, and the option
 * checks the value, stores it and runs its change action on the calling thread. One registry lock
 * covers the map and another the current texts; setOption holds neither while an action runs, so
 * the action can look up and read options.
 */
#include "uci/options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <istream>
#include <stdexcept>

namespace {

// Uses the ordering of the registry's map, so a combo's choices match by the same rule as option
// names.
bool equalNoCase(const std::string& a, const std::string& b) {
  return !LessNoCase()(a, b) && !LessNoCase()(b, a);
}

}  // namespace

int32_t leadingNumber(const std::string& text) {
  long long number = std::strtoll(text.c_str(), nullptr, 10);
  // strtoll itself stops at the ends of long long, so the clamp sees a usable number for input of
  // any length: "99999999999" becomes 2147483647.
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

// Both bounds are inclusive. They are applied by assign, not here, so the starting value must
// already lie within them.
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
  // typeName keeps its initial "button" and both texts stay empty.
  EngineOption option;
  option.onChange = std::move(action);
  return option;
}

EngineOption EngineOption::combo(const std::string& value, std::vector<std::string> choices,
                                OptionAction action) {
  EngineOption option;
  // Stored as given, without the matching that assign does, so it must already have a choice's own
  // spelling; OptionField::store compares exactly.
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
  // An option outside a registry, such as a copy from inListingOrder, has no mutex to take.
  if (!valueLock.mutex) return currentText;
  std::lock_guard<std::mutex> guard(*valueLock.mutex);
  return currentText;
}

// A refused value leaves the text alone and runs no action. An accepted one runs the action even
// when it equals the current value.
bool EngineOption::assign(const std::string& value) {
  // 1-3: reject what the option cannot hold before anything changes; a combo takes only one of
  // its choices, in the choice's own spelling.
  if (typeName != "button" && value.empty()) return false;
  if (typeName == "check" && value != "true" && value != "false") return false;
  if (typeName == "spin") {
    // Only the leading number is tested. For bounds 4 to 7, "5abc" passes as 5, while "abc" reads
    // as 0 and is refused.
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
    // The guard must end with this block: std::mutex is not recursive, and an action that reads
    // its own option through asInt would lock it a second time.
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
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be; hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
      });
}

// The pointer outlives the lock. Map nodes stay put when others are added, and replacing an option
// assigns in place, so it holds until clear or the registry's end.
EngineOption* OptionRegistry::find(const std::string& name) {
  std::lock_guard<std::mutex> guard(mapLock);
  auto found = options.find(name);
  return found == options.end() ? nullptr : &found->second;
}

const EngineOption* OptionRegistry::find(const std::string& name) const {
  std::lock_guard<std::mutex> guard(mapLock);
  auto found = options.find(name);
  return found == options.end() ? nullptr : &found->second;
}

EngineOption& OptionRegistry::operator[](const std::string& name) {
  if (EngineOption* option = find(name)) return *option;
  throw std::out_of_range("No such option: " + name);
}

const EngineOption& OptionRegistry::operator[](const std::string& name) const {
  if (const EngineOption* option = find(name)) return *option;
  throw std::out_of_range("No such option: " + name);
}

bool OptionRegistry::contains(const std::string& name) const {
  std::lock_guard<std::mutex> guard(mapLock);
  return options.count(name) != 0;
}

void OptionRegistry::add(const std::string& name, EngineOption option) {
  std::lock_guard<std::mutex> guard(mapLock);
  // Read before the insertion, so the first option gets 0.
  option.listingIndex = options.size();
  // The mutex is set last because moving an option never carries it along. For a name already
  // there, insert_or_assign keeps the old key's spelling.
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
    // Copying reads the current texts directly rather than through asText, so the value lock is
    // needed here. The copies come out without a mutex, and sorting them needs no lock.
    std::lock_guard<std::mutex> valueGuard(valueLock);
    listing.assign(options.begin(), options.end());
  }
  // The map yields name order; a stable sort keeps that order among equal indexes, which replacing
  // an option can produce.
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
// The "setoption" command

SetOptionRequest setOption(OptionRegistry& registry, std::istream& arguments) {
  // "name Hash value 64" gives "Hash" and "64"; "name Clear Hash" gives "Clear Hash" and an empty
  // value, which a button accepts.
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
  EngineOption* option = registry.find(request.name);
  // Tells only whether the name exists; it stays true when assign refuses the value.
  request.known = option != nullptr;
  if (option) option->assign(request.value);
  return request;
}
