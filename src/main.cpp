// Start-up builds every table before the first command is read, in dependency order, then
// hands over to the command loop.
#include <iostream>

#include "uci/engine.h"
#include "uci/options.h"
#include "uci/uci.h"

int main(int argc, char* argv[]) {
  // 1. No other thread exists yet, so the identification line needs no output lock.
  std::cout << engineInfo(false) << std::endl;

  // 2. Every option at its default; no change action runs. The actions that would pull the
  // table, the threads or the weights from under a running search wait until it has ended.
  initOptions(Options, processorCount());
  attachOptionActions();

  // 3. Every table in dependency order, the weights, the threads and the transposition table.
  startEngine(Options["Hash"].asInt());

  // 4. The command-line arguments, joined, are the only command; otherwise read stdin.
  commandLoop(joinArguments(argc, argv));

  // 5. The search threads are destroyed in pool order, then the timer thread.
  Threads.exit();
  return 0;
}
