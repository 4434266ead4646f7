// The evaluation's weight options: the seven percentages and "UCI_AnalyseMode" read from the
// option registry and handed to the evaluation (eval/weights.h), which does the arithmetic.
#pragma once

class OptionRegistry;

// Reads the options and rebuilds the weights and king-danger tables. Runs as the change action
// of each of those options, always between searches. The weights belong to the process, so
// this sets them for every engine in it.
void initEvaluation(OptionRegistry& options);
