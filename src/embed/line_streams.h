// The standard streams of an engine inside a host program: its input is the command lines the
// host sends, its two output streams hand every line to the host's callback.
#pragma once

#include <condition_variable>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

#include "quenmoor/engine.h"

// Command text waiting for the command loop, which reads it as a stream. Any thread may send;
// only the loop reads, and it waits while nothing has come.
class CommandQueue : public std::streambuf {
 public:
  // Appends the lines of `text`, ending the last one with a newline when it has none. Ignored
  // once the queue is closed.
  void push(std::string_view text);
  // End of input: the reader gets what was sent before, then the end. Nothing is taken after.
  void close();

 protected:
  int_type underflow() override;

 private:
  std::mutex queueLock;
  std::condition_variable arrived;
  std::string pending;  // sent and not yet taken, under queueLock
  bool closed = false;  // under queueLock
  std::string reading;  // the text being read: the reader's own
};

// An output stream of the engine: gathers characters until a newline, then hands the line,
// without it, to the callback. Written only under the engine's output lock, so the callback
// gets one line at a time.
class LineSink : public std::streambuf {
 public:
  LineSink(quenmoor::Stream stream, const quenmoor::LineCallback& callback);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  void deliver();

  quenmoor::Stream stream;
  const quenmoor::LineCallback& callback;
  std::string line;
};
