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
// this engine or another, but must not destroy an engine. It holds the engine's output while it
// runs, so a slow callback slows the searches' reports; an exception it throws is dropped.
using LineCallback = std::function<void(Stream stream, std::string_view line)>;

class Engine {
 public:
  // Starts an engine with every option at its default ("Threads" is the processor count, at
  // most 32: set it lower when several engines share the machine). The first line the callback
  // gets is the identification line. Throws std::system_error when the system gives no thread
  // for the engine's commands, std::bad_alloc when there is no memory for the engine.
  explicit Engine(LineCallback callback);

  // Stops the search at once, as "quit" does, and returns once every thread of the engine has
  // ended. The callback may still get the stopped search's "bestmove" meanwhile (a send from
  // it then is ignored), but nothing after the destructor has returned. A "bench" or "perft"
  // that is running finishes first, as it would before the program read its end of input.
  ~Engine();

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Hands the engine command lines and returns at once, from any thread (but not while the
  // engine is being destroyed). A text of several lines is several commands; a trailing
  // newline ends the last one, and an empty text is one empty line. Each line is handled as a
  // line the program reads on its standard input, in the order sent: "isready" is answered
  // while a search runs, "stop" ends it, and "quit" ends this engine's command processing
  // (not the host program); lines after "quit" are not read.
  void send(std::string_view commands);

  // Whether the engine has stopped after a failure. The program ends with status 1 where the
  // library reports the same message on the error stream and the host program goes on:
  // - "Failed to create thread number 0" (its timer or main search thread) and "Failed to
  //   allocate ..." (the transposition table, at start or on a "Hash" change): the engine
  //   stops; it reads no more commands, and this turns true before the message arrives.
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
