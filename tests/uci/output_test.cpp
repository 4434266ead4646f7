#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "uci/output.h"

namespace {

// An engine's output whose standard output is a string.
class CapturedOutput {
 public:
  std::string text() const { return captured.str(); }

  std::ostringstream captured, errors;
  Output output{captured, errors};
};

// Several threads write lines piece by piece; with the lock held from syncOut to syncEnd every
// line comes out whole, however the threads are scheduled.
TEST(OutputLockTest, LinesFromManyThreadsNeverInterleave) {
  constexpr int Threads = 4;
  constexpr int LinesPerThread = 300;
  std::string text;
  {
    CapturedOutput capture;
    Output& output = capture.output;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
      writers.emplace_back([t, &output] {
        for (int i = 0; i < LinesPerThread; ++i) {
          if (i % 2) {
            std::ostream& out = output.syncOut();
            out << "info thread " << t;
            for (int piece = 0; piece < 8; ++piece) out << " " << char('a' + t);
            out << " line " << i << std::endl;
            output.syncEnd(out);
          } else {
            std::string whole = "info thread " + std::to_string(t);
            for (int piece = 0; piece < 8; ++piece) whole += std::string(" ") + char('a' + t);
            output.writeLine(whole + " line " + std::to_string(i));
          }
        }
      });
    for (std::thread& writer : writers) writer.join();
    text = capture.text();
  }

  std::istringstream lines(text);
  std::string line;
  int count = 0;
  std::vector<int> nextLine(Threads, 0);
  while (std::getline(lines, line)) {
    ++count;
    std::istringstream words(line);
    std::string info, thread;
    int t = -1;
    words >> info >> thread >> t;
    ASSERT_TRUE(t >= 0 && t < Threads) << line;
    std::string expected = "info thread " + std::to_string(t);
    for (int piece = 0; piece < 8; ++piece) expected += std::string(" ") + char('a' + t);
    expected += " line " + std::to_string(nextLine[t]++);
    ASSERT_EQ(line, expected);
  }
  EXPECT_EQ(count, Threads * LinesPerThread);
}

// A guard that kept the lock would leave the next writer blocked for good, so the next write
// runs on its own thread and the test gives up on it after a bound instead of hanging.
TEST(OutputLockTest, GuardReleasesTheLockAtScopeEnd) {
  constexpr std::chrono::seconds HangBound{20};
  // Outlives the test, so that a writer still blocked when it gives up has its output.
  static CapturedOutput capture;
  {
    OutputGuard guard(capture.output);
    guard.stream() << "first" << std::endl;
  }
  auto written = std::make_shared<std::promise<void>>();
  std::future<void> done = written->get_future();
  std::thread([written] {
    capture.output.writeLine("second");
    written->set_value();
  }).detach();
  ASSERT_EQ(done.wait_for(HangBound), std::future_status::ready) << "the guard kept the lock";
  EXPECT_EQ(capture.text(), "first\nsecond\n");
}

}  // namespace
