// The generation the KPK bitbase's stored words (eval/bitbase_words.cpp) come from, which the
// engine never runs: it only copies the words at start-up. The bitbase test runs it and
// compares, and it is what writes the words anew should the rules change.
#pragma once

#include <cstdint>

#include "eval/bitbase.h"

// Classifies every position, then iterates over the moves until nothing changes, and writes
// the wins into `words`. Needs initBitboards(). Returns how many legal positions the iteration
// left undecided; with correct rules there are none.
int generateKpkBitbase(uint32_t (&words)[KpkWordCount]);
