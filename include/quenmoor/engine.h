// Quenmoor as a library: a chess engine inside your own program, driven with the same UCI
// commands as the quenmoor program and answering with the same lines.
//
//     quenmoor::Engine engine([](quenmoor::Stream stream, std::string_view line) {
//       if (stream == quenmoor::Stream::Output) std::cout << line << '\n';
//     });
//     engine.send("position startpos moves e2e4\ngo depth 12");
//
// Build with the flags of `pkg-config --cflags --libs quenmoor`. The C interface over the
// same engine is <quenmoor/quenmoor.h>.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace quenmoor {

// Which of the program's streams a line belongs to. Standard output carries every reply and
// the searches' "info" and "bestmove" lines; the error stream the reports of "bench" and
// "perft" and the messages of failures.
enum class Stream { Output, Error };

// Receives one line, without its newline. It runs on a thread of the engine's own: the
// engine's command thread for the identification line, the replies to commands, the benchmark's
// report and the failure messages, its main search thread for a search's lines. It is never
// run on the thread that constructs the engine or calls send, never twice at once for one
// engine, and gets the lines in the order the program would print them. It may call send, of
// this engine or another, but must not shut down or destroy an engine. It holds the engine's
// output while it runs, so a slow callback slows the searches' reports; an exception it throws
// is dropped.
using LineCallback = std::function<void(Stream stream, std::string_view line)>;

class Engine {
 public:
  // Starts an engine with every option at its default ("Threads" is the processor count, at
  // most 32: set it lower when several engines share the machine). The first line the callback
  // gets is the identification line. Throws std::system_error when the system gives no thread
  // for the engine's commands, std::bad_alloc when there is no memory for the engine.
  explicit Engine(LineCallback callback);

  // Shuts the engine down (below), then frees it. Nothing reaches the callback after the
  // destructor has returned, and nothing may be sent to the engine then.
  ~Engine();

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Ends the engine as its end of input would, and returns once every thread of it has ended;
  // the object stays until its destructor, which then only frees it. A running search stops
  // as on "quit": at once, or once its first iteration is complete (well under a
  // millisecond), and the callback gets its "bestmove" meanwhile. A "bench" or "perft" that is
  // running finishes first, as it would before the program read its end of input. Every send
  // from the moment it begins is ignored, from any thread. A second call, or one from another
  // thread meanwhile, returns once the first has ended the engine.
  //
  // Engines whose callbacks send to each other are shut down one after the other before any
  // of them is destroyed. Each one shut down no longer calls back, so it sends to nobody, and
  // it ignores, unharmed, what the others still send it while they are shut down in turn.
  // Destroyed without this, the first engine's last "bestmove" may start the second's search,
  // whose callback may then send to the engine already gone.
  void shutDown();

  // Hands the engine command lines and returns at once, from any thread, also while the engine
  // is being shut down or destroyed (the text is then ignored), but not once its destructor has
  // returned. A text of several lines is several commands; a trailing newline ends the last
  // one, and an empty text is one empty line. Each line is handled as a line the program reads
  // on its standard input, in the order sent: "isready" is answered while a search runs,
  // "stop" ends it, and "quit" ends this engine's command processing (not the host program)
  // after a search has answered as above; lines after "quit" are not read.
  void send(std::string_view commands);

  // Whether the engine has stopped after a failure. The program ends with status 1 where the
  // library reports the same message on the error stream and the host program goes on:
  // - "Failed to create thread number 0" (its timer or main search thread), and "Failed to
  //   allocate ...MB for transposition table." at start-up: the engine stops; it reads no
  //   more commands, and this turns true before the message arrives.
  // - A "Hash" change the system cannot give: the engine keeps its earlier size, or else the
  //   largest power of two it can get below both sizes, says so on the output stream ("info
  //   string Failed to allocate 8192MB for transposition table; keeping 32MB", or "using
  //   ...MB"), "Hash" takes that value, and it searches on. Only when none of those can be had
  //   (the smallest tried is 4 MB) is it left without a table: then it stops as above, with
  //   "Failed to allocate <the size asked for>MB for transposition table." on the error stream.
  // - "Failed to create thread number N" for N > 0: the engine searches with the threads it
  //   has, and a later "Threads" change tries again.
  // - "Unable to open file ..." (the benchmark's positions): that "bench" runs nothing.
  bool failed() const;

  // Every option is the engine's own, the evaluation weights included: two engines in one
  // process can search with different "Mobility" or "Cowardice" at once.

 private:
  struct Implementation;
  std::unique_ptr<Implementation> implementation;
};

}  // namespace quenmoor
