// The engine as a library, as a host program sees it through include/quenmoor: the same lines as
// the program, engines that search side by side without touching each other, commands handled
// while a search runs, failures reported instead of ending the host, and a destruction that
// stops everything.
#include "quenmoor/engine.h"
#include "quenmoor/quenmoor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "support/address_space.h"
#include "support/engine_process.h"
#include "support/engine_tables.h"
#include "threads/search_thread.h"

namespace {

using namespace std::chrono_literals;
using quenmoor::Stream;

// Generous enough for sanitizer builds on a loaded machine.
constexpr std::chrono::seconds Timeout{20};

bool isBestMove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }

// Collects what an engine writes, stream by stream, for a test to read in order.
class Listener {
 public:
  quenmoor::LineCallback callback() {
    return [this](Stream stream, std::string_view line) { receive(stream, line); };
  }

  // The lines of `stream` from where the last read stopped up to and including the first that
  // satisfies `last`. Records a failure, with what came, when none does in time.
  std::vector<std::string> readUntil(const std::function<bool(const std::string&)>& last,
                                     Stream stream = Stream::Output) {
    std::unique_lock<std::mutex> lock(linesLock);
    std::vector<std::string>& lines = received[index(stream)];
    std::size_t& next = readUpTo[index(stream)];
    std::vector<std::string> read;
    for (;;) {
      if (!arrived.wait_for(lock, Timeout, [&] { return next < lines.size(); })) {
        ADD_FAILURE() << "no such line in time; read so far:\n" << joined(read);
        return read;
      }
      read.push_back(lines[next++]);
      if (last(read.back())) return read;
    }
  }
  std::string readLine(Stream stream = Stream::Output) {
    std::vector<std::string> line = readUntil([](const std::string&) { return true; }, stream);
    return line.empty() ? "<no line>" : line.back();
  }

  // Everything the stream has had so far.
  std::vector<std::string> all(Stream stream) {
    std::lock_guard<std::mutex> guard(linesLock);
    return received[index(stream)];
  }

  // Runs on the engine's threads for every line, after it is kept. Set before the engine exists.
  std::function<void(Stream, const std::string&)> onLine;

  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

 private:
  static int index(Stream stream) { return stream == Stream::Output ? 0 : 1; }

  void receive(Stream stream, std::string_view line) {
    {
      std::lock_guard<std::mutex> guard(linesLock);
      received[index(stream)].emplace_back(line);
    }
    arrived.notify_all();
    if (onLine) onLine(stream, std::string(line));
  }

  std::mutex linesLock;
  std::condition_variable arrived;
  std::vector<std::string> received[2];
  std::size_t readUpTo[2] = {0, 0};
};

// An engine and what it wrote. The engine goes first, so that no line comes to a listener that
// is gone.
struct HostedEngine {
  explicit HostedEngine(std::function<void(Stream, const std::string&)> onLine = {}) {
    listener.onLine = std::move(onLine);
    engine = std::make_unique<quenmoor::Engine>(listener.callback());
    EXPECT_TRUE(quenmoor_test::isIdentificationLine(listener.readLine()));
  }

  void send(const std::string& commands) { engine->send(commands); }

  // Sends "isready" and returns the lines before its "readyok".
  std::vector<std::string> sync() {
    send("isready");
    std::vector<std::string> lines =
        listener.readUntil([](const std::string& line) { return line == "readyok"; });
    if (!lines.empty()) lines.pop_back();
    return lines;
  }

  Listener listener;
  std::unique_ptr<quenmoor::Engine> engine;
};

// The legal moves of a position, in coordinate form.
std::set<std::string> legalMoves(const std::string& fen) {
  initEngineTables();
  Position position;
  EXPECT_TRUE(position.setFromFen(fen, false)) << fen;
  std::set<std::string> moves;
  for (const ScoredMove& m : MoveList(position)) moves.insert(uciMove(m.move, false));
  return moves;
}

std::string moveOf(const std::string& bestMoveLine) {
  std::istringstream words(bestMoveLine);
  std::string word, move;
  words >> word >> move;
  return move;
}

// ---------------------------------------------------------------------------------------------
// The same lines as the program

// Everything but the search's timing: the program, driven through its pipes, is the reference.
TEST(EmbeddedEngineTest, WritesWhatTheProgramWritesOnEachStream) {
  const std::vector<std::string> script = {
      "uci", "isready", "position startpos moves e2e4 e7e5 g1f3", "d", "key", "eval",
      "setoption name Foo  Bar value 1", "", "ISREADY", "flip", "d",
      "position fen 8/8/8/8/8/8/8/8 w - - 0 1", "perft 3", "perft", "isready"};
  auto isTiming = [](const std::string& line) {
    return line.rfind("Total time", 0) == 0 || line.rfind("Nodes/second", 0) == 0;
  };

  quenmoor_test::EngineProcess program;
  ASSERT_TRUE(program.started());
  for (const std::string& line : script) program.writeLine(line);
  program.closeInput();
  ASSERT_EQ(program.waitExit(), 0);
  std::vector<std::string> programLines[2];
  std::istringstream output(program.readAllOutput()), errors(program.readAllError());
  for (std::string line; std::getline(output, line);) programLines[0].push_back(line);
  for (std::string line; std::getline(errors, line);)
    if (!isTiming(line)) programLines[1].push_back(line);

  // The end of the engine is its end of input: the lines sent before are all handled first,
  // and every line is in once the destructor has returned.
  HostedEngine hosted;
  std::string commands;
  for (const std::string& line : script) commands += line + "\n";
  hosted.send(commands);
  hosted.engine.reset();
  std::vector<std::string> hostedErrors;
  for (const std::string& line : hosted.listener.all(Stream::Error))
    if (!isTiming(line)) hostedErrors.push_back(line);

  EXPECT_EQ(Listener::joined(hosted.listener.all(Stream::Output)),
            Listener::joined(programLines[0]));
  EXPECT_EQ(Listener::joined(hostedErrors), Listener::joined(programLines[1]));
  EXPECT_GT(hostedErrors.size(), 3u) << "the perft report";
}

TEST(EmbeddedEngineTest, ATextOfSeveralLinesIsSeveralCommands) {
  HostedEngine hosted;
  hosted.send("isready\nfoo\n\nisready\n");
  hosted.send("");
  hosted.send("  isready");  // a last line without a newline is a line too
  const std::vector<std::string> expected = {"readyok", "Unknown command: foo",
                                             "Unknown command: ", "readyok",
                                             "Unknown command: ", "readyok"};
  for (const std::string& line : expected) EXPECT_EQ(hosted.listener.readLine(), line);
}

// ---------------------------------------------------------------------------------------------
// Two engines in one process

struct Outcome {
  std::string nodes;  // of the last line that reports any
  std::string bestMove;
  bool operator==(const Outcome&) const = default;
};

const char* const SearchedPositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
};

// Each position searched to a fixed depth, one after the other, by an engine set up afresh.
std::vector<Outcome> searchAll(HostedEngine& hosted, const std::string& setup) {
  hosted.send(setup);
  hosted.sync();
  std::vector<Outcome> outcomes;
  static const std::regex Nodes(" nodes ([0-9]+) ");
  for (const char* fen : SearchedPositions) {
    hosted.send(std::string("position fen ") + fen + "\ngo depth 8");
    const std::vector<std::string> lines = hosted.listener.readUntil(isBestMove);
    Outcome outcome;
    std::smatch match;
    for (const std::string& line : lines)
      if (std::regex_search(line, match, Nodes)) outcome.nodes = match[1];
    outcome.bestMove = lines.empty() ? "" : lines.back();
    outcomes.push_back(outcome);
  }
  return outcomes;
}

TEST(EmbeddedEngineTest, TwoEnginesSearchingAtOnceSearchNodeForNodeAsEachAlone) {
  const std::string setups[2] = {
      "setoption name Threads value 1\nsetoption name Hash value 16\n"
      "setoption name MultiPV value 3",
      "setoption name Threads value 1\nsetoption name Hash value 64\n"
      "setoption name MultiPV value 1"};

  std::vector<Outcome> alone[2];
  for (int i = 0; i < 2; ++i) {
    HostedEngine hosted;
    alone[i] = searchAll(hosted, setups[i]);
  }

  HostedEngine first, second;
  std::vector<Outcome> together[2];
  std::thread a([&] { together[0] = searchAll(first, setups[0]); });
  std::thread b([&] { together[1] = searchAll(second, setups[1]); });
  a.join();
  b.join();

  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(together[i].size(), std::size(SearchedPositions));
    ASSERT_EQ(alone[i].size(), std::size(SearchedPositions));
    for (std::size_t p = 0; p < std::size(SearchedPositions); ++p) {
      EXPECT_FALSE(alone[i][p].nodes.empty()) << SearchedPositions[p];
      EXPECT_EQ(together[i][p], alone[i][p])
          << "engine " << i << " at " << SearchedPositions[p] << ": " << together[i][p].nodes
          << " " << together[i][p].bestMove << " together, " << alone[i][p].nodes << " "
          << alone[i][p].bestMove << " alone";
    }
  }
}

// Every line a search writes: its reports, and the answer last.
void expectWellFormedSearch(const std::vector<std::string>& lines,
                            const std::set<std::string>& legal) {
  static const std::regex Report(
      "info depth [0-9]+ seldepth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+)"
      "( lowerbound| upperbound)? nodes [0-9]+ nps [0-9]+ time [0-9]+ multipv [0-9]+ pv"
      "( [a-h][1-8][a-h][1-8][qrbn]?)+");
  static const std::regex CurrentMove(
      "info depth [0-9]+ currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber [0-9]+");
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], Report) || std::regex_match(lines[i], CurrentMove))
        << lines[i];
  EXPECT_TRUE(std::regex_match(lines.back(),
                               std::regex("bestmove [a-h][1-8][a-h][1-8][qrbn]? ponder \\S+")))
      << lines.back();
  EXPECT_TRUE(legal.count(moveOf(lines.back()))) << lines.back();
}

TEST(EmbeddedEngineTest, TwoEnginesOfSeveralThreadsEachAnswerWithALegalMove) {
  const char* const fen = SearchedPositions[0];
  const std::set<std::string> legal = legalMoves(fen);
  const std::string setups[2] = {
      "setoption name Threads value 3\nsetoption name Hash value 16",
      "setoption name Threads value 3\nsetoption name Hash value 16\n"
      "setoption name Parallel Search value Shared Table"};
  HostedEngine engines[2];
  for (int i = 0; i < 2; ++i) {
    engines[i].send(setups[i]);
    engines[i].sync();
  }
  for (int round = 0; round < 3; ++round) {
    for (HostedEngine& hosted : engines)
      hosted.send(std::string("position fen ") + fen + "\ngo depth 9");
    for (HostedEngine& hosted : engines) {
      expectWellFormedSearch(hosted.listener.readUntil(isBestMove), legal);
      // Exactly one answer: nothing but the reply to "isready" follows.
      EXPECT_TRUE(hosted.sync().empty());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Commands while a search runs

TEST(EmbeddedEngineTest, IsReadyIsAnsweredDuringASearchAndStopEndsIt) {
  HostedEngine hosted;
  hosted.send("setoption name Threads value 2\ngo infinite");
  const std::vector<std::string> during = hosted.sync();
  for (const std::string& line : during) EXPECT_FALSE(isBestMove(line)) << line;
  hosted.send("stop");
  expectWellFormedSearch(hosted.listener.readUntil(isBestMove), legalMoves(StartFen));
  EXPECT_TRUE(hosted.sync().empty());
}

// The callback answers the engine from the engine's own threads: its first report asks
// whether the engine is ready, and the answer stops the search.
TEST(EmbeddedEngineTest, TheCallbackMaySendToItsOwnEngine) {
  std::promise<quenmoor::Engine*> engineReady;
  std::shared_future<quenmoor::Engine*> engine = engineReady.get_future().share();
  bool asked = false;
  HostedEngine hosted([&](Stream, const std::string& line) {
    if (line.rfind("info depth", 0) == 0 && !asked) {
      asked = true;
      engine.get()->send("isready");
    } else if (line == "readyok") {
      engine.get()->send("stop");
    }
  });
  engineReady.set_value(hosted.engine.get());
  hosted.send("go infinite");
  std::vector<std::string> lines = hosted.listener.readUntil(isBestMove);
  EXPECT_EQ(std::erase(lines, "readyok"), 1u);
  expectWellFormedSearch(lines, legalMoves(StartFen));
  EXPECT_TRUE(asked);
}

bool reportsALine(const std::string& line) {
  return line.rfind("info depth ", 0) == 0 && line.find(" pv ") != std::string::npos;
}

TEST(EmbeddedEngineTest, QuitEndsTheEngineNotTheProcess) {
  auto hosted = std::make_unique<HostedEngine>();
  hosted->send("go infinite\nquit\nisready");
  // The search completes its first iteration before it answers.
  const std::vector<std::string> search = hosted->listener.readUntil(isBestMove);
  EXPECT_TRUE(std::any_of(search.begin(), search.end(), reportsALine))
      << Listener::joined(search);
  hosted->engine.reset();
  // Once the destructor has returned every line is in: nothing after "quit" was read.
  for (const std::string& line : hosted->listener.all(Stream::Output))
    EXPECT_NE(line, "readyok");
  EXPECT_TRUE(HostedEngine().sync().empty()) << "another engine still works";
}

TEST(EmbeddedEngineTest, DestroyingAnEngineStopsItsInfiniteSearch) {
  auto hosted = std::make_shared<HostedEngine>();
  hosted->send("setoption name Threads value 3\ngo infinite");
  hosted->listener.readUntil([](const std::string& line) { return line.rfind("info", 0) == 0; });
  // A destructor that waited for the search would never return: it runs on a thread of its
  // own, and the test gives up on it after a bound instead of hanging.
  auto destroyed = std::make_shared<std::promise<void>>();
  std::future<void> done = destroyed->get_future();
  std::thread([hosted, destroyed] {
    hosted->engine.reset();
    destroyed->set_value();
  }).detach();
  ASSERT_EQ(done.wait_for(Timeout), std::future_status::ready) << "the search was not stopped";
  std::vector<std::string> output = hosted->listener.all(Stream::Output);
  EXPECT_TRUE(isBestMove(output.back())) << output.back();
}

// Two engines whose callbacks send to each other: each "bestmove" starts the other's search,
// and each report of one asks the other whether it is ready. Shut down one after the other
// while that goes on, then destroyed, they must end without a race (the ThreadSanitizer build
// runs this) and without a line after their shut-down.
TEST(EmbeddedEngineTest, EnginesThatFeedEachOtherShutDownOneByOne) {
  HostedEngine* engines[2] = {nullptr, nullptr};
  std::atomic<int> answers{0};
  std::promise<void> fedEnough;
  auto feedOther = [&](int other) {
    return [&, other](Stream, const std::string& line) {
      if (line.rfind("info depth ", 0) == 0) engines[other]->send("isready");
      if (!isBestMove(line)) return;
      engines[other]->send("go depth 4");
      if (++answers == 20) fedEnough.set_value();
    };
  };
  auto first = std::make_unique<HostedEngine>(feedOther(1));
  auto second = std::make_unique<HostedEngine>(feedOther(0));
  engines[0] = first.get();
  engines[1] = second.get();
  for (HostedEngine* hosted : engines) {
    hosted->send("setoption name Threads value 1\nsetoption name Hash value 4");
    hosted->sync();
  }
  first->send("go depth 4");
  EXPECT_EQ(fedEnough.get_future().wait_for(Timeout), std::future_status::ready);

  first->engine->shutDown();
  const std::size_t firstLines = first->listener.all(Stream::Output).size();
  first->send("isready");
  second->engine->shutDown();
  const std::size_t secondLines = second->listener.all(Stream::Output).size();
  first->engine.reset();
  second->engine.reset();
  EXPECT_EQ(first->listener.all(Stream::Output).size(), firstLines);
  EXPECT_EQ(second->listener.all(Stream::Output).size(), secondLines);
}

// One engine sends to another that is being destroyed: the destroyed engine's last "bestmove"
// holds its destruction until the other has sent it a thousand lines and has been shut down.
// Every one of those lines comes after the destruction began, and is ignored.
TEST(EmbeddedEngineTest, SendsToAnEngineBeingDestroyedAreIgnored) {
  std::promise<void> destructionBegun, senderShutDown;
  std::shared_future<void> senderDone = senderShutDown.get_future().share();
  auto destroyed = std::make_unique<HostedEngine>([&](Stream, const std::string& line) {
    if (!isBestMove(line)) return;
    destructionBegun.set_value();
    senderDone.wait();
  });
  quenmoor::Engine* target = destroyed->engine.get();
  auto sender = std::make_unique<HostedEngine>([target](Stream, const std::string& line) {
    if (line == "readyok") target->send("isready");
  });
  destroyed->send("setoption name Threads value 1\ngo infinite");
  destroyed->listener.readUntil(reportsALine);

  std::thread host([&] {
    destructionBegun.get_future().wait();
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += "isready\n";
    sender->send(thousand);
    // The sender reads every line sent before its shut-down, and answers each one.
    sender->engine->shutDown();
    senderShutDown.set_value();
  });
  destroyed->engine.reset();
  host.join();
  sender->engine.reset();

  // The identification line and a thousand "readyok".
  EXPECT_EQ(sender->listener.all(Stream::Output).size(), 1001u);
  const std::vector<std::string> output = destroyed->listener.all(Stream::Output);
  ASSERT_FALSE(output.empty());
  EXPECT_TRUE(isBestMove(output.back())) << output.back();
}

// ---------------------------------------------------------------------------------------------
// Failures: the host program goes on

TEST(EmbeddedEngineTest, AMissingBenchmarkFileIsReportedAndTheEngineReadsOn) {
  HostedEngine hosted;
  hosted.send("bench 16 1 1 /nonexistent/positions.txt");
  EXPECT_EQ(hosted.listener.readLine(Stream::Error),
            "Unable to open file /nonexistent/positions.txt");
  EXPECT_TRUE(hosted.sync().empty()) << "no search ran";
  EXPECT_FALSE(hosted.engine->failed());
}

// In a child process that cannot have much more memory once the engine runs: a "Hash" the
// system refuses leaves the engine with a table it could get, which it says in one line (echoed
// to the error stream here); the engine has not failed and searches on. The child ends with
// status 0 when all that held.
void hostWithoutMemoryForABigTable() {
  bool behaved = false;
  {
    HostedEngine hosted;
    hosted.send("setoption name Threads value 1");
    hosted.sync();
    limitAddressSpace();
    hosted.send("setoption name Hash value 8192");
    std::string refusal;
    for (const std::string& line : hosted.sync())
      if (line.rfind("info string ", 0) == 0) refusal = line;
    std::cerr << refusal << std::endl;
    hosted.send("go depth 3");
    const std::vector<std::string> search = hosted.listener.readUntil(isBestMove);
    behaved = !hosted.engine->failed() && !search.empty() && isBestMove(search.back());
    hosted.engine.reset();
  }
  std::exit(behaved ? 0 : 2);
}

TEST(EmbeddedEngineDeathTest, ARefusedTableSizeKeepsTheEngineAndTheHostGoesOn) {
  allowFailedAllocations();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(hostWithoutMemoryForABigTable(), ::testing::ExitedWithCode(0),
              "info string Failed to allocate 8192MB for transposition table; keeping 32MB\n");
}

// ---------------------------------------------------------------------------------------------
// The C interface

struct CollectedLines {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::pair<int, std::string>> lines;
};

void collect(void* context, int stream, const char* line, std::size_t length) {
  auto* collected = static_cast<CollectedLines*>(context);
  EXPECT_EQ(line[length], '\0');
  {
    std::lock_guard<std::mutex> guard(collected->lock);
    collected->lines.emplace_back(stream, std::string(line, length));
  }
  collected->arrived.notify_all();
}

TEST(EmbeddedEngineTest, TheCInterfaceCreatesSendsReportsAndDestroys) {
  CollectedLines collected;
  QuenmoorEngine* engine = quenmoorCreate(collect, &collected);
  ASSERT_NE(engine, nullptr);
  quenmoorSend(engine, "position startpos\nperft 2\nisready");
  quenmoorSend(engine, nullptr);
  quenmoorSend(nullptr, "isready");
  {
    std::unique_lock<std::mutex> lock(collected.lock);
    ASSERT_TRUE(collected.arrived.wait_for(lock, Timeout, [&] {
      return !collected.lines.empty() && collected.lines.back().second == "readyok";
    }));
  }
  EXPECT_EQ(quenmoorFailed(engine), 0);
  EXPECT_EQ(quenmoorFailed(nullptr), 0);
  quenmoorDestroy(engine);
  quenmoorDestroy(nullptr);
  EXPECT_EQ(quenmoorCreate(nullptr, nullptr), nullptr);

  ASSERT_GE(collected.lines.size(), 3u);
  EXPECT_EQ(collected.lines.front().first, QuenmoorOutput);
  EXPECT_TRUE(quenmoor_test::isIdentificationLine(collected.lines.front().second));
  bool perftReported = false;
  for (const auto& [stream, line] : collected.lines)
    if (line == "Perft 2 leaf nodes: 400") perftReported = stream == QuenmoorError;
  EXPECT_TRUE(perftReported);
}

}  // namespace
