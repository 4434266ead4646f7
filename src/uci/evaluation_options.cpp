#include "uci/evaluation_options.h"

#include "eval/weights.h"
#include "uci/engine.h"
#include "uci/options.h"

void initEvaluation() {
  WeightPercentages percentages;
  percentages.mobilityMidgame = Options["Mobility (Middle Game)"].asInt();
  percentages.mobilityEndgame = Options["Mobility (Endgame)"].asInt();
  percentages.passedMidgame = Options["Passed Pawns (Middle Game)"].asInt();
  percentages.passedEndgame = Options["Passed Pawns (Endgame)"].asInt();
  percentages.space = Options["Space"].asInt();
  percentages.cowardice = Options["Cowardice"].asInt();
  percentages.aggressiveness = Options["Aggressiveness"].asInt();
  percentages.analyseMode = Options["UCI_AnalyseMode"].asInt() != 0;
  Threads.context().weights = EvaluationWeights(percentages);
}
