// The finished KPK bitbase as data: what its generation (tests/support/kpk_generation.h) makes, kept in
// the source so that start-up only copies it.
#pragma once

#include <cstdint>

inline constexpr int KpkWordCount = 2 * 64 * 64 * 4 * 6 / 32;

extern const uint32_t StoredKpkBitbase[KpkWordCount];
