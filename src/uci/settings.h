// The options as the typed settings the search and the thread pool take: read here, by name,
// and nowhere else.
#pragma once

#include "search/search_settings.h"
#include "threads/thread_pool.h"

class OptionRegistry;

// "MultiPV", "Skill Level", "Evaluation", the time options and the book options.
SearchSettings searchSettings(OptionRegistry& options);
// "Threads", "Min Split Depth", "Max Threads per Split Point", "Use Sleeping Threads".
ThreadSettings threadSettings(OptionRegistry& options);
