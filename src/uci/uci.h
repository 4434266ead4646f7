// The engine's identification and its text protocol: one UciSession per engine, which owns
// everything the protocol front end keeps (the command loop's thread pool, the options, the
// loop's position with its records, the output and its lock, the debug log and the reporter the
// searches answer through) and runs the command loop that reads its input line by line and
// dispatches every UCI and console command. The program makes one on its standard streams; a
// host program may make several. Only the tables and constants are the process's.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>

#include "threads/thread_pool.h"
#include "uci/debug_log.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/settings.h"
#include "uci/setup.h"
#include "uci/uci_reporter.h"

// "Quenmoor", the build stamp, what the build runs on (" 64bit SSE4.2" on x86-64, " wasm32"),
// then the authors: after " by " for the start-up line, on an "id author" line of its own for
// the "uci" reply.
std::string engineInfo(bool forUci);

// The whole reply to "uci" for these options, from "id name" to "uciok", without the final
// newline.
std::string uciReply(const OptionRegistry& options);

// Command-line arguments after the program name, each followed by one blank.
std::string joinArguments(int argc, const char* const argv[]);

// The tables every engine reads and none changes, in dependency order: the attack tables (with
// the magic search), the hashing keys and placement scores, the KPK bitbase, the search tables.
// The first call builds them; every other call, from any thread, returns once they are built.
void buildEngineTables();

// What a session does when it meets a condition the program cannot continue from.
enum class FailureMode {
  // The program's way: the message on the error stream, then the process ends with status 1.
  EndProcess,
  // An engine inside a host program: the message on the error stream, and the process goes
  // on. Without the timer, the main search thread or the table the session has stopped: it
  // reads no more commands. Without a further search thread it searches with the threads it
  // has, and without a benchmark's file it runs no benchmark; either way it reads on.
  Report,
};

// The conditions themselves, each reported with its own message.
enum class Fault {
  UnreadableFile,  // "Unable to open file ": the benchmark's positions
  TableMemory,     // "Failed to allocate ": the transposition table
  HelperThread,    // "Failed to create thread number ": a search thread after the first
  EngineThread,    // the same message for the timer or the main search thread (number 0)
};

struct SessionSettings {
  FailureMode failureMode = FailureMode::EndProcess;
  // Sets the defaults of "Threads" and "Min Split Depth".
  unsigned processors = processorCount();
  // The table never grows beyond this, whatever "Hash" says.
  int hashLimitMegabytes = std::numeric_limits<int>::max();
  // Called once, when a fault stops a session in Report mode, before the message is written.
  std::function<void()> stopped;
  // Where the session's threads come from, when not from the system (a factory that refuses
  // threads stands for a system short of them); it must outlive the session.
  ThreadFactory* threadFactory = nullptr;
};

class UciSession {
 public:
  // Start-up, in this order: the identification line on `output`, the options at their
  // defaults with their change actions, the process's tables (once per process), the timer
  // and the search threads "Threads" asks for, and the transposition table "Hash" asks for.
  // The session reads commands from `input` and answers on `output` and `errors`, which must
  // outlive it. A start-up fault ends the process, or in Report mode leaves a stopped session.
  UciSession(std::istream& input, std::ostream& output, std::ostream& errors,
             SessionSettings sessionSettings = {});
  // Stops any search as "quit" does, destroys the search threads in pool order and then the
  // timer, and stops the debug log.
  ~UciSession();
  UciSession(const UciSession&) = delete;
  UciSession& operator=(const UciSession&) = delete;

  // Runs until "quit", end of input or a fault that stops the session. A non-empty first
  // command line is run as the only command, after which the loop returns once the search it
  // may have started has answered.
  void commandLoop(const std::string& firstCommandLine = {});

  // Runs one command line as the loop does and returns its first word. Changes of options held
  // back while the last search ran take effect first.
  std::string execute(const std::string& line);

  // Attaches the change actions of the options that act on the engine, one for each effect the
  // option table names: "Use Debug Log", "Hash" (held within the settings' limit), "Clear
  // Hash", the thread options, the evaluation weights, "Network File" and the search log's
  // two. Each of those but the debug log's waits until a running search has ended. The
  // constructor attaches them; a registry built afresh needs them again.
  void attachOptionActions();

  // Reports a condition the program cannot continue from, as the failure mode says.
  void fault(Fault kind, const std::string& message);
  // Whether a fault has stopped the session (Report mode only).
  bool stopped() const { return stoppedByFault.load(std::memory_order_acquire); }

  ThreadPool& pool() { return threads; }
  OptionRegistry& options() { return registry; }
  Output& output() { return out; }
  LoopPosition& loopPosition() { return board; }

 private:
  // Sizes the table, as a fault when the memory cannot be had.
  void resizeTable(int megabytes);
  // Tells the reporter the search log's file that the log options name, or that none is kept.
  void logSearches();
  // Applies the thread options, as a fault when a thread cannot be made.
  void applyThreadOptions();
  // Puts the network of "Network File" to use: the built-in one, or the file's once it loads;
  // a file that does not is refused in one line and the network in use stays.
  void useNetworkFile(const std::string& file);

  std::istream& input;
  SessionSettings settings;
  Output out;
  OptionRegistry registry;
  DebugLog debugLog;
  UciReporter reporter;
  ThreadPool threads;
  // The "Network File" whose network the engine holds; only option actions change it.
  std::string networkFile = BuiltInNetworkChoice;
  LoopPosition board;
  std::atomic<bool> stoppedByFault{false};
};
