// Start-up builds every table before the first command is read, in dependency order, then
// hands over to the command loop.
#include <iostream>

#include "board/bitboard.h"
#include "board/keys.h"
#include "eval/bitbase.h"
#include "search/tables.h"
#include "search/tt.h"
#include "threads/thread_pool.h"
#include "uci/evaluation_options.h"
#include "uci/options.h"
#include "uci/uci.h"

int main(int argc, char* argv[]) {
  // 1. No other thread exists yet, so the identification line needs no output lock.
  std::cout << engineInfo(false) << std::endl;

  // 2. Every option at its default; no change action runs. The actions that would pull the
  // table, the threads or the weights from under a running search wait until it has ended.
  initOptions(Options, processorCount());
  attachOptionActions();

  // 3. Attack tables, then the hashing keys and placement scores, which use them.
  initBitboards();
  initKeys();

  // 4. Exact king-and-pawn-versus-king knowledge, then the search's reduction and pruning
  // tables.
  buildKpkBitbase();
  initSearchTables();

  // 5. The evaluation weights from their options.
  initEvaluation();

  // 6. The timer, the main search thread (owner of the loop's position and its caches), then
  // the further search threads "Threads" asks for.
  Threads.init();

  // 7. The transposition table; a failed allocation ends the process with a message.
  SharedTable.resize(Options["Hash"].asInt());

  // 8. The command-line arguments, joined, are the only command; otherwise read stdin.
  commandLoop(joinArguments(argc, argv));

  // 9. The search threads are destroyed in pool order, then the timer thread.
  Threads.exit();
  return 0;
}
