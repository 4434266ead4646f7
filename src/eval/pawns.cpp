#include "eval/pawns.h"

PawnTable::PawnTable() : records(new PawnRecord[Size]()) {}

PawnRecord* PawnTable::probe(const Position&) { return &records[0]; }

Score PawnRecord::kingShelter(const Position&, Color c) { return shelterScore[c]; }
