#include "embed/line_streams.h"

#include <cstring>

void CommandQueue::push(std::string_view text) {
  {
    std::lock_guard<std::mutex> guard(queueLock);
    if (closed) return;
    pending.append(text);
    if (text.empty() || text.back() != '\n') pending += '\n';
  }
  arrived.notify_one();
}

void CommandQueue::close() {
  {
    std::lock_guard<std::mutex> guard(queueLock);
    closed = true;
  }
  arrived.notify_one();
}

CommandQueue::int_type CommandQueue::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Everything sent so far becomes the text being read, in one piece.
  std::unique_lock<std::mutex> lock(queueLock);
  arrived.wait(lock, [this] { return !pending.empty() || closed; });
  if (pending.empty()) return traits_type::eof();
  reading.swap(pending);
  pending.clear();
  setg(reading.data(), reading.data(), reading.data() + reading.size());
  return traits_type::to_int_type(*gptr());
}

LineSink::LineSink(quenmoor::Stream stream, const quenmoor::LineCallback& callback)
    : stream(stream), callback(callback) {}

LineSink::int_type LineSink::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char character = traits_type::to_char_type(c);
  if (character == '\n')
    deliver();
  else
    line += character;
  return c;
}

std::streamsize LineSink::xsputn(const char* text, std::streamsize count) {
  const char* end = text + count;
  while (text < end) {
    const char* newline = static_cast<const char*>(std::memchr(text, '\n', size_t(end - text)));
    line.append(text, newline ? newline : end);
    if (!newline) break;
    deliver();
    text = newline + 1;
  }
  return count;
}

void LineSink::deliver() {
  // A callback that throws must not silence the engine: the stream would take the exception
  // for a failed write and refuse every line after it.
  try {
    callback(stream, line);
  } catch (...) {
  }
  line.clear();
}
