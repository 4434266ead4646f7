#include "uci/output.h"

#include <iostream>
#include <mutex>

namespace {

// Made on first use, which the language makes safe against two threads arriving at once.
std::mutex& outputLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::ostream& syncOut() {
  outputLock().lock();
  return std::cout;
}

void syncEnd(std::ostream&) { outputLock().unlock(); }

OutputGuard::OutputGuard() : out(syncOut()) {}

OutputGuard::~OutputGuard() { syncEnd(out); }

void writeLine(std::string_view text) {
  OutputGuard guard;
  guard.stream() << text << std::endl;
}
