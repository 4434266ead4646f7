#include "support/engine_tables.h"

#include "uci/uci.h"

// The engines' own start-up builds them through the same once-only call, so a test that makes
// engines never has them rebuilt under a running search.
void initEngineTables() { buildEngineTables(); }
