#include "eval/material.h"

#if __has_include("eval/endgame.h")
#include "eval/endgame.h"
#define QUENMOOR_HAVE_ENDGAMES 1
#else
class EndgameRegistry {};
#endif

MaterialTable::MaterialTable() : records(new MaterialRecord[Size]()), registry() {}

MaterialTable::~MaterialTable() = default;

MaterialRecord* MaterialTable::probe(const Position&) { return &records[0]; }

Value MaterialRecord::evaluateValueEndgame(const Position&) const { return DrawValue; }

ScaleFactor MaterialRecord::scaleFactorFor(const Position&, Color c) const {
  return scaleFactor[c];
}
