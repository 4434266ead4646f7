/*
 * Defines one process-wide limits record.
 */
#include "search/search_limits.h"

// Starts all zero: no limit given, so usesTimeManagement() is true.
SearchLimits Limits;
