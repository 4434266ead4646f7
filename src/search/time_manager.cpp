// Placeholder until time management lands: no budget at all.
#include "search/time_manager.h"

TimeManager SearchTime;

void TimeManager::start(const SearchLimits&, int, Color) {}
int TimeManager::availableTime() const { return 0; }
int TimeManager::maximumTime() const { return 0; }
void TimeManager::setLineInstability(int, int) {}
