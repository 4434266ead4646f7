/*
 * Turns the registry's current option texts into weights through the typed settings.
 */
#include "uci/evaluation_options.h"

#include "uci/settings.h"

EvaluationWeights weightsFromOptions(const OptionRegistry& options) {
  return EvaluationWeights(engineSettings(options).weights);
}
