// The option registry: every setting a UCI interface can see and change, with its type,
// default, bounds, current value and the action that runs when it changes. Each engine has
// its own (uci/uci.h), filled from the option table (uci/option_table.h), which also makes the
// typed settings out of it (uci/settings.h).
//
// Its owner attaches the change actions once at start-up, after the registry is built:
//     options.setChangeAction("Hash", [](const EngineOption& o) { resizeTable(o.asInt()); });
//
// The current values of a registry's options are guarded by one small lock of the registry's,
// so a search thread reading an option while the command loop changes it sees either the old
// or the new text, never a torn one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class EngineOption;

// The leading decimal number of a text, as the C library reads it: optional blanks, an
// optional sign, digits; 0 when there are none. Numbers beyond 32 bits saturate instead of
// wrapping, so a huge value stays out of any spin's range.
int32_t leadingNumber(const std::string& text);

using OptionAction = std::function<void(const EngineOption&)>;

class EngineOption {
 public:
  // A button without action.
  EngineOption() = default;

  static EngineOption check(bool value, OptionAction action = {});
  static EngineOption text(const std::string& value, OptionAction action = {});
  static EngineOption spin(int32_t value, int32_t lower, int32_t upper, OptionAction action = {});
  static EngineOption button(OptionAction action = {});
  // One of a fixed list of texts, `value` among them.
  static EngineOption combo(const std::string& value, std::vector<std::string> choices,
                            OptionAction action = {});

  // A spin reads as the leading decimal number of its text (0 when there is none); any other
  // option reads as 1 when its text is exactly "true" and 0 otherwise.
  int asInt() const;
  std::string asText() const;

  // Validates and stores a new value, then runs the change action. Silently ignored: an empty
  // text (except for buttons), a check text other than "true"/"false", a spin number outside
  // [min, max], a combo text that is none of its choices (compared without regard to case; the
  // choice's own spelling is stored). A button stores nothing and only runs its action.
  // Returns whether the value was accepted.
  bool assign(const std::string& value);

  const std::string& defaultValue() const { return defaultText; }
  const std::string& type() const { return typeName; }
  int32_t min() const { return lowerBound; }
  int32_t max() const { return upperBound; }
  const std::vector<std::string>& choices() const { return comboChoices; }
  std::size_t index() const { return listingIndex; }

 private:
  friend class OptionRegistry;

  // The lock over the current value: the registry's, for an option stored in one. A copy is an
  // option of its own, outside any registry, and needs none.
  class ValueLock {
   public:
    ValueLock() = default;
    ValueLock(const ValueLock&) {}
    ValueLock& operator=(const ValueLock&) { return *this; }
    std::mutex* mutex = nullptr;
  };

  ValueLock valueLock;
  std::string defaultText;
  std::string currentText;
  std::string typeName = "button";
  int32_t lowerBound = 0;
  int32_t upperBound = 0;
  std::vector<std::string> comboChoices;
  std::size_t listingIndex = 0;
  OptionAction onChange;
};

// Option names compare without regard to case ("hash" finds "Hash").
struct LessNoCase {
  bool operator()(const std::string& a, const std::string& b) const;
};

class OptionRegistry {
 public:
  // Lookup by name; null for a name that is not registered, which adds nothing.
  EngineOption* find(const std::string& name);
  const EngineOption* find(const std::string& name) const;
  // Lookup of a name the caller knows is registered. An unknown one is the caller's mistake,
  // never the user's (a "setoption" goes through find): it throws std::out_of_range and adds
  // nothing.
  EngineOption& operator[](const std::string& name);
  const EngineOption& operator[](const std::string& name) const;
  bool contains(const std::string& name) const;

  // Stores an option under a name, replacing any option there. Its listing index is the number
  // of options held before, so options list in the order they were added.
  void add(const std::string& name, EngineOption option);

  // Sets the action of a registered option; returns false (and changes nothing) for a name
  // that is not registered.
  bool setChangeAction(const std::string& name, OptionAction action);

  // Copies of every option with its name, in listing order.
  std::vector<std::pair<std::string, EngineOption>> inListingOrder() const;

  void clear();
  std::size_t size() const;

 private:
  mutable std::mutex mapLock;
  // Every option's current value; taken after mapLock when both are held.
  mutable std::mutex valueLock;
  std::map<std::string, EngineOption, LessNoCase> options;
};

// What a "setoption" line asked for and whether the name exists.
struct SetOptionRequest {
  std::string name;
  std::string value;
  bool known = false;
};

// Parses the rest of a "setoption" line ("name <words> [value <words>]") and, when the name is
// registered, assigns the value. Replying to an unknown name is left to the caller.
SetOptionRequest setOption(OptionRegistry& registry, std::istream& arguments);
