// The evaluation's weight options: the seven percentages and "UCI_AnalyseMode" read from the
// option registry and handed to the evaluation (eval/weights.h), which does the arithmetic.
#pragma once

// Reads the options and rebuilds the weights and king-danger tables. Runs at start-up and as
// the change action of each of those options, always between searches. The registry must
// have been built (initOptions) first.
void initEvaluation();
