#include "uci/evaluation_options.h"

#include "uci/options.h"

EvaluationWeights weightsFromOptions(OptionRegistry& options) {
  WeightPercentages percentages;
  percentages.mobilityMidgame = options["Mobility (Middle Game)"].asInt();
  percentages.mobilityEndgame = options["Mobility (Endgame)"].asInt();
  percentages.passedMidgame = options["Passed Pawns (Middle Game)"].asInt();
  percentages.passedEndgame = options["Passed Pawns (Endgame)"].asInt();
  percentages.space = options["Space"].asInt();
  percentages.cowardice = options["Cowardice"].asInt();
  percentages.aggressiveness = options["Aggressiveness"].asInt();
  percentages.analyseMode = options["UCI_AnalyseMode"].asInt() != 0;
  return EvaluationWeights(percentages);
}
