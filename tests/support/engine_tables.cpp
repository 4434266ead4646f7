/*
 * Runs the engine's four table builders in a fixed order, once even when several threads call.
 */
#include "support/engine_tables.h"

#include <mutex>

#include "board/bitboard.h"
#include "board/keys.h"
#include "eval/bitbase.h"
#include "search/tables.h"

void initEngineTables() {
  static std::once_flag built;
  std::call_once(built, [] {
    initBitboards();
    initKeys();
    buildKpkBitbase();
    initSearchTables();
  });
}
