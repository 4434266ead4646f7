// The command loop's engine: its thread pool, which owns the search context (the running
// search's state, its table, its stop control) that every one of its threads reaches through
// its own search worker. Only the front end, the entry point, the tests and the fuzzers name
// it; the search and the threads never do.
#pragma once

#include "threads/thread_pool.h"

extern ThreadPool Threads;
