/*
 * Serialises writes to the output and error streams with one shared lock.
 */
#include "uci/output.h"

#include <ostream>

Output::Output(std::ostream& standardOutput, std::ostream& errors)
    : standardOutput(standardOutput), errors(errors) {}

// Returns with the lock held; the same thread must call syncEnd, and must not write another line
// before that.
std::ostream& Output::syncOut() {
  outputLock.lock();
  return standardOutput;
}

void Output::syncEnd(std::ostream&) { outputLock.unlock(); }

void Output::writeLine(std::string_view text) {
  OutputGuard guard(*this);
  guard.stream() << text << std::endl;
}

void Output::writeErrorLine(std::string_view text) {
  std::lock_guard<std::mutex> guard(outputLock);
  errors << text << std::endl;
}

void Output::flush() {
  OutputGuard guard(*this);
  guard.stream().flush();
}

// Holds the lock for the guard's lifetime, so an exception releases it too.
OutputGuard::OutputGuard(Output& output) : output(output), out(output.syncOut()) {}

OutputGuard::~OutputGuard() { output.syncEnd(out); }
