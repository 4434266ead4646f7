// Standard output is shared by the command loop and every search thread. Each reply, whether
// one line or several, is written whole under one process-wide lock so that text from
// different threads never interleaves.
#pragma once

#include <iosfwd>
#include <string_view>

// Takes the output lock and returns standard output. The caller ends its text with a newline
// (std::endl flushes) and hands the stream back with syncEnd.
std::ostream& syncOut();
void syncEnd(std::ostream& out);

// The same pair as a scope: the lock is held from construction to destruction.
class OutputGuard {
 public:
  OutputGuard();
  ~OutputGuard();
  OutputGuard(const OutputGuard&) = delete;
  OutputGuard& operator=(const OutputGuard&) = delete;

  std::ostream& stream() { return out; }

 private:
  std::ostream& out;
};

// Writes a whole text, a newline after it, and flushes, all under the lock.
void writeLine(std::string_view text);
