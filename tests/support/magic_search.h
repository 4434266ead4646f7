// The search that finds the magic multipliers of the slider lookups, which the engine never
// runs: the multipliers are stored with the attack tables (board/bitboard.cpp). The bitboard
// test runs it to show that the stored numbers, and the tables built from them, are still
// exactly what it finds; it is also what finds them anew.
#pragma once

#include "board/bitboard.h"

// Finds a multiplier for every square of one slider (given by its four ray directions) and
// fills its attack blocks back to back into `table`, which holds `tableSize` entries.
//
// Each slider's candidates come from a fresh generator with the standard seeding, shaped by a
// booster per rank of the square. A square's candidates are drawn until one maps every blocker
// subset of the mask to a slot that either is free or already holds the same attack set:
// different occupancies may share a slot as long as they attack alike. Needs the bitboard
// tables' byte counts, so initBitboards() must have run.
void searchMagics(const int directions[4], MagicEntry magics[SquareCount], Bitboard* table,
                  int tableSize);
