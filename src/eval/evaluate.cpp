#include "eval/evaluate.h"

Color rootColor = White;

Value evaluate(const Position&, Value& margin) {
  margin = 0;
  return 0;
}

std::string traceEvaluation(const Position&) { return {}; }
