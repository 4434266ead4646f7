#include "uci/settings.h"

#include "uci/options.h"

SearchSettings searchSettings(OptionRegistry& options) {
  SearchSettings settings;
  settings.multiPV = options["MultiPV"].asInt();
  settings.skillLevel = options["Skill Level"].asInt();
  settings.evaluation = options["Evaluation"].asText() == NetworkChoice ? EvaluationKind::Network
                                                                        : EvaluationKind::Classic;
  settings.time.emergencyMoveHorizon = options["Emergency Move Horizon"].asInt();
  settings.time.emergencyBaseTime = options["Emergency Base Time"].asInt();
  settings.time.emergencyMoveTime = options["Emergency Move Time"].asInt();
  settings.time.minimumThinkingTime = options["Minimum Thinking Time"].asInt();
  settings.time.slowMover = options["Slow Mover"].asInt();
  settings.time.ponder = options["Ponder"].asInt() != 0;
  settings.book.ownBook = options["OwnBook"].asInt() != 0;
  settings.book.file = options["Book File"].asText();
  settings.book.bestMoveOnly = options["Best Book Move"].asInt() != 0;
  return settings;
}

ThreadSettings threadSettings(OptionRegistry& options) {
  ThreadSettings settings;
  settings.threads = options["Threads"].asInt();
  settings.minimumSplitDepth = options["Min Split Depth"].asInt();
  settings.maxThreadsPerSplitPoint = options["Max Threads per Split Point"].asInt();
  settings.sleepingThreads = options["Use Sleeping Threads"].asInt() != 0;
  settings.mode = options["Parallel Search"].asText() == SharedTableChoice ? ParallelMode::SharedTable
                                                                          : ParallelMode::SplitPoints;
  return settings;
}
