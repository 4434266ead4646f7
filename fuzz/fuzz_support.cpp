/*
 * Builds the one engine the fuzz targets share, wired to in-memory streams, and supplies their
 * failure report and position comparison. A target fills the input buffer, lets the engine read it
 * through the input stream, and reads the replies from the output buffer. Buffers, streams and
 * engine are function-local statics, made on first use and kept until exit, so state left by one
 * input is there for the next unless the target resets it.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <istream>
#include <ostream>
#include <streambuf>

#include "board/position.h"
#include "uci/option_table.h"
#include "uci/uci.h"

namespace {

// A buffer that forgets everything, for the benchmark's report on the error stream.
class NullBuffer : public std::streambuf {
 protected:
  // Returning a value other than end-of-file reports each character as written; the base class
  // would report failure here and the stream would go bad.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace

std::stringbuf& fuzzInput() {
  static std::stringbuf buffer;
  return buffer;
}

std::istream& fuzzInputStream() {
  // Calling fuzzInput() here completes the buffer before the stream, so at exit the stream is
  // destroyed first.
  static std::istream input(&fuzzInput());
  return input;
}

std::stringbuf& fuzzOutput() {
  static std::stringbuf buffer;
  return buffer;
}

UciSession& fuzzEngine() {
  // The streams outlive the engine, which writes to them until it is destroyed at exit.
  std::istream& input = fuzzInputStream();
  static std::ostream output(&fuzzOutput());
  static NullBuffer discarded;
  static std::ostream errors(&discarded);
  // Every option at its default for a small machine; the table stays small whatever "Hash"
  // says.
  static UciSession engine(input, output, errors, [] {
    SessionSettings settings;
    settings.processors = FuzzProcessorCount;
    settings.hashLimitMegabytes = FuzzHashMegabytes;
    return settings;
  }());
  return engine;
}

// Defaults go in first, then the actions are attached. Since none runs, the thread pool and table
// keep their current state until the caller adjusts them, as resetEngineState does.
void resetOptionsForFuzzing() {
  UciSession& engine = fuzzEngine();
  initOptions(engine.options(), FuzzProcessorCount);
  engine.attachOptionActions();
}

void fuzzFailure(const std::string& what, const std::string& input) {
  // The input is shown with its control bytes escaped, so a report pasted anywhere shows it.
  std::string shown;
  // Unsigned, so that a byte such as 0xE9 compares as 233 and prints as \xe9 rather than as a
  // sign-extended negative number. A zero byte becomes \x00 and cannot cut the %s output short.
  for (unsigned char c : input) {
    if (c == '\n') shown += "\\n";
    else if (c == '\\') shown += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      // Backslash, x, two hex digits and the terminating zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else shown += char(c);
  }
  std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\ninput: \"%s\"\n", what.c_str(), shown.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string positionDifference(const Position& a, const Position& b,
                               PositionComparison comparison) {
  std::ostringstream difference;
  // Only the first mismatch is written: once the stream holds text, tellp() is no longer 0 and
  // later calls do nothing. The order of the calls below therefore decides which field is
  // reported.
  auto differ = [&](const char* field, long long x, long long y) {
    if (x != y && difference.tellp() == 0)
      difference << field << " " << x << " != " << y;
  };

  for (Square s = SqA1; s <= SqH8; ++s) differ("piece on square", a.pieceOn(s), b.pieceOn(s));
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= King; ++t) {
      differ("piece count", a.pieceCount(c, t), b.pieceCount(c, t));
      // The list order decides the order of generated moves, so it must agree too.
      if (!comparison.listOrder) continue;
      // The bound is inclusive: with two knights, entries 0, 1 and 2 are compared, the last being
      // the slot after the final piece.
      for (int i = 0; i <= std::min(a.pieceCount(c, t), Position::PieceListCapacity); ++i)
        differ("piece list entry", a.pieceList(c, t)[i], b.pieceList(c, t)[i]);
    }
  differ("side to move", a.sideToMove(), b.sideToMove());
  differ("castling rights", a.castlingRights(), b.castlingRights());
  // Testing the rights of one position is enough, as unequal rights have already been recorded
  // above.
  if (comparison.castlingRooks)
    for (Color c = White; c <= Black; ++c)
      for (CastlingSide side : {KingSide, QueenSide})
        if (a.canCastle(c, side)) {
          differ("castling rook square", a.castlingRookSquare(c, side),
                 b.castlingRookSquare(c, side));
          differ("castling path", (long long)a.castlingPath(c, side),
                 (long long)b.castlingPath(c, side));
        }
  differ("en-passant square", a.enPassantSquare(), b.enPassantSquare());
  differ("position key", (long long)a.positionKey(), (long long)b.positionKey());
  differ("pawn key", (long long)a.pawnsKey(), (long long)b.pawnsKey());
  differ("material key", (long long)a.materialSignature(), (long long)b.materialSignature());
  differ("checkers", (long long)a.checkers(), (long long)b.checkers());
  differ("white non-pawn material", a.nonPawnMaterial(White), b.nonPawnMaterial(White));
  differ("black non-pawn material", a.nonPawnMaterial(Black), b.nonPawnMaterial(Black));
  differ("placement score", a.placementScore(), b.placementScore());
  differ("fifty-move counter", a.fiftyMoveCounter(), b.fiftyMoveCounter());
  differ("plies since null", a.pliesSinceNull(), b.pliesSinceNull());
  differ("start ply", a.startPly(), b.startPly());
  differ("chess960", a.isChess960(), b.isChess960());
  return difference.str();
}
