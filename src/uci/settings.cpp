/*
 * Turns the machine's processor count into defaults, and the registry's options into typed
 * settings by walking the option table.
 */
#include "uci/settings.h"

#include <algorithm>
#include <thread>

// The standard library may report 0 when the count is unknown.
unsigned processorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

EngineSettings defaultSettings(unsigned processors) {
  processors = std::max(1u, processors);
  EngineSettings settings;
  // 64 processors give 32 threads; comparing before the cast keeps huge counts from turning
  // negative.
  settings.threads.threads = int(std::min(processors, unsigned(MaximumThreads)));
  // Splitting pays off at shallower depths when there are few threads to feed.
  settings.threads.minimumSplitDepth = processors < 8 ? 4 : 7;
  return settings;
}

EngineSettings engineSettings(const OptionRegistry& options) {
  EngineSettings settings;
  for (const OptionEntry& entry : optionTable()) {
    if (!entry.field) continue;
    // An option the registry lacks leaves its field at the member initialiser's value.
    if (const EngineOption* option = options.find(entry.name))
      entry.field(settings).store(*option, entry.choices);
  }
  return settings;
}

SearchSettings searchSettings(const OptionRegistry& options) {
  return engineSettings(options).search;
}

ThreadSettings threadSettings(const OptionRegistry& options) {
  return engineSettings(options).threads;
}
