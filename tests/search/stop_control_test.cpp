// The stop control on its own: every event in every state a search can be in, and the hold that
// waits for the release of the answer.
#include "search/stop_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

// Events by letter: s "stop", h "ponderhit", l a limit reached (nodes, move time, hard limit),
// t the deepening loop's time rules say enough, f a root fail-low, i the first iteration is
// complete. "quit" and the end of input stop the search as "stop" does.
void apply(StopControl& control, char event) {
  switch (event) {
    case 's': control.stop(); break;
    case 'h': control.ponderhit(); break;
    case 'l': control.limitReached(); break;
    case 't': control.timeIsUp(); break;
    case 'f': control.rootFailedLow(); break;
    case 'i': control.firstIterationComplete(); break;
    default: FAIL() << "unknown event " << event;
  }
}

// Whether the answer is released, seen as the search entry sees it: awaitRelease returns at
// once when it is and stays in its wait when it is not. A released answer is given ten seconds
// to come out and a held one a few milliseconds to (wrongly) escape, so a loaded machine can
// delay a finding but never make a false one. A held answer is then let go with "stop", which
// leaves the control stopped: the probe is the last look at a control.
bool answerComesOut(StopControl& control, bool expectedOut) {
  std::future<void> holder =
      std::async(std::launch::async, [&control] { control.awaitRelease(); });
  const std::chrono::milliseconds bound{expectedOut ? 10000 : 20};
  const bool out = holder.wait_for(bound) == std::future_status::ready;
  if (!out) control.stop();
  holder.wait();
  return out;
}

struct Case {
  bool ponder;
  bool infinite;
  const char* before;  // the events that lead to the state
  char event;
  // After the event:
  bool stopped;    // thinking has ended
  bool complete;   // complete, stopping at "ponderhit"
  bool pondering;  // the clock rules do not apply yet
  bool released;   // the answer may go out once thinking has ended
};

// Every state here is reached after the first iteration; the next test covers the time before.
// clang-format off
const Case Cases[] = {
    // A search on the clock (or with a depth, node or move-time limit): its answer is never
    // held; a "ponderhit" means nothing to it.
    {false, false, "",   's',  true, false, false, true},
    {false, false, "",   'h', false, false, false, true},
    {false, false, "",   'l',  true, false, false, true},
    {false, false, "",   't',  true, false, false, true},
    {false, false, "",   'f', false, false, false, true},
    // Pondering and thinking: only "stop" and "ponderhit" release the answer; the time rules
    // only mark the search complete; a limit ends the thinking but not the wait.
    {true,  false, "",   's',  true, false,  true, true},
    {true,  false, "",   'h', false, false, false, true},
    {true,  false, "",   'l',  true, false,  true, false},
    {true,  false, "",   't', false,  true,  true, false},
    {true,  false, "",   'f', false, false,  true, false},
    // Pondering and complete: "ponderhit" stops it and releases the answer at once; a fail-low
    // takes the mark back.
    {true,  false, "t",  's',  true,  true,  true, true},
    {true,  false, "t",  'h',  true, false, false, true},
    {true,  false, "t",  'l',  true,  true,  true, false},
    {true,  false, "t",  't', false,  true,  true, false},
    {true,  false, "t",  'f', false, false,  true, false},
    {true,  false, "tf", 'h', false, false, false, true},
    // Pondering with a limit reached: the thinking is over, the answer waits for the word.
    {true,  false, "l",  's',  true, false,  true, true},
    {true,  false, "l",  'h',  true, false, false, true},
    {true,  false, "l",  't',  true,  true,  true, false},
    {true,  false, "l",  'f',  true, false,  true, false},
    // After "ponderhit" the search is on the clock: the time rules stop it at once.
    {true,  false, "h",  't',  true, false, false, true},
    {true,  false, "h",  'h', false, false, false, true},
    {true,  false, "h",  'l',  true, false, false, true},
    // Infinite: only "stop" releases the answer, whatever ended the thinking.
    {false, true,  "",   's',  true, false, false, true},
    {false, true,  "",   'h', false, false, false, false},
    {false, true,  "",   'l',  true, false, false, false},
    {false, true,  "",   'f', false, false, false, false},
    {false, true,  "l",  'h',  true, false, false, false},
    {false, true,  "l",  's',  true, false, false, true},
    // Infinite and pondering: "ponderhit" leaves it infinite.
    {true,  true,  "",   'h', false, false, false, false},
    {true,  true,  "h",  's',  true, false, false, true},
    {true,  true,  "l",  'h',  true, false, false, false},
    // Stopped: every later event leaves it stopped and released.
    {true,  false, "s",  'h',  true, false, false, true},
    {true,  false, "s",  'f',  true, false,  true, true},
    {false, true,  "s",  'l',  true, false, false, true},
};
// clang-format on

TEST(StopControlTest, EveryEventInEveryState) {
  for (const Case& c : Cases) {
    const std::string name = std::string(c.ponder ? "ponder " : "") + (c.infinite ? "infinite " : "") +
                             "after \"" + c.before + "\" event " + c.event;
    StopControl control;
    control.start(c.ponder, c.infinite);
    control.firstIterationComplete();
    for (const char* e = c.before; *e; ++e) apply(control, *e);
    apply(control, c.event);
    EXPECT_EQ(control.stopped(), c.stopped) << name;
    EXPECT_EQ(control.completeAtPonderhit(), c.complete) << name;
    EXPECT_EQ(control.pondering(), c.pondering) << name;
    EXPECT_EQ(answerComesOut(control, c.released), c.released) << name;
  }
}

TEST(StopControlTest, TheFirstIterationCompletesWhateverComes) {
  struct FirstIterationCase {
    bool ponder;
    bool infinite;
    const char* during;  // events while the first iteration runs
    bool stoppedDuring;
    bool releasedDuring;
    bool stoppedAfter;  // once the iteration is complete
  };
  // clang-format off
  const FirstIterationCase cases[] = {
      {false, false, "",   false, true,  false},
      {false, false, "s",  false, true,  true},
      {false, false, "l",  false, true,  true},
      {false, false, "t",  false, true,  true},
      {false, false, "f",  false, true,  false},
      {false, false, "ls", false, true,  true},
      // Held answers stay held; the thinking still ends once the iteration does.
      {true,  false, "l",  false, false, true},
      {true,  false, "s",  false, true,  true},
      {true,  false, "h",  false, true,  false},
      {true,  false, "th", false, true,  true},
      {false, true,  "l",  false, false, true},
      {false, true,  "s",  false, true,  true},
  };
  // clang-format on
  for (const FirstIterationCase& c : cases) {
    const std::string name = std::string(c.ponder ? "ponder " : "") +
                             (c.infinite ? "infinite " : "") + "events \"" + c.during + "\"";
    // Two controls through the same events: the release is probed on the second, since the
    // probe may stop it.
    StopControl control, probed;
    for (StopControl* each : {&control, &probed}) {
      each->start(c.ponder, c.infinite);
      for (const char* e = c.during; *e; ++e) apply(*each, *e);
    }
    EXPECT_EQ(control.stopped(), c.stoppedDuring) << name;
    EXPECT_EQ(answerComesOut(probed, c.releasedDuring), c.releasedDuring) << name;
    control.firstIterationComplete();
    EXPECT_EQ(control.stopped(), c.stoppedAfter) << name;
  }
}

// A limit reached on one thread while the deepening loop completes its first iteration on
// another: whichever comes first, the search stops.
TEST(StopControlTest, ALimitRacingTheFirstIterationsEndIsNeverLost) {
  for (int round = 0; round < 2000; ++round) {
    StopControl control;
    control.start(false, false);
    std::thread limit([&control] { control.limitReached(); });
    control.firstIterationComplete();
    limit.join();
    ASSERT_TRUE(control.stopped()) << "round " << round;
  }
}

TEST(StopControlTest, StartForgetsTheLastSearch) {
  StopControl control;
  control.start(true, true);
  for (char e : std::string("tlfs")) apply(control, e);
  control.start(true, false);
  EXPECT_FALSE(control.stopped());
  EXPECT_FALSE(control.completeAtPonderhit());
  EXPECT_FALSE(control.failedLow());
  EXPECT_TRUE(control.pondering());
  EXPECT_FALSE(answerComesOut(control, false));
}

// The hold ends on the word that releases it, whichever comes first: the wait or the word. A
// hold that missed its word fails the test instead of hanging it: after a generous wait the
// test releases the hold with "stop" itself.
TEST(StopControlTest, TheHoldEndsOnItsRelease) {
  for (char release : {'s', 'h'}) {
    for (bool wordFirst : {false, true}) {
      SCOPED_TRACE(std::string("release ") + release + (wordFirst ? ", word first" : ", wait first"));
      StopControl control;
      control.start(true, false);
      control.firstIterationComplete();
      control.limitReached();
      if (wordFirst) apply(control, release);
      std::future<void> holder =
          std::async(std::launch::async, [&control] { control.awaitRelease(); });
      if (!wordFirst) apply(control, release);
      const bool released = holder.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
      if (!released) control.stop();
      holder.wait();
      EXPECT_TRUE(released) << "the hold did not end on its word";
      EXPECT_TRUE(answerComesOut(control, true)) << "the release did not last";
    }
  }
}

}  // namespace
