// The program: one engine on the standard streams. Its start-up builds every table before the
// first command is read, in dependency order, then hands over to the command loop.
#include <iostream>

#include "uci/uci.h"

int main(int argc, char* argv[]) {
  // 1. The identification line, every option at its default, the tables, the threads and the
  //    transposition table. A thread or table the system will not give ends the process.
  UciSession engine(std::cin, std::cout, std::cerr);

  // 2. The command-line arguments, joined, are the only command; otherwise read stdin.
  engine.commandLoop(joinArguments(argc, argv));

  // 3. The search threads are destroyed in pool order, then the timer thread.
  return 0;
}
