// The process-wide tables every engine test needs, built once per test program in start-up
// order: attack tables, keys and placement scores, the KPK bitbase, the search tables.
#pragma once

void initEngineTables();
