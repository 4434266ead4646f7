// The evaluation's weights as its options ask for them: the seven percentages and
// "UCI_AnalyseMode", handed to the evaluation (eval/weights.h), which does the arithmetic.
#pragma once

#include "eval/weights.h"

class OptionRegistry;

// The weights and king-danger tables the options ask for. An engine's change action of each of
// those options makes its own weights from them, always between searches.
EvaluationWeights weightsFromOptions(const OptionRegistry& options);
