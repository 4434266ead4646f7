// Set-up shared by the tests that work on positions: a fixture that builds the engine's tables
// once per test program, positions and squares read from text, and mirror images of FEN text
// made on the text alone, so that they do not rely on the code under test.
#pragma once

#include "search/search_context.h"
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/position.h"
#include "eval/evaluate.h"
#include "support/engine_tables.h"
#include "search/search_worker.h"

namespace quenmoor_test {

// Builds the engine's tables before the suite's first test.
class EngineTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }
};

// Also gives the suite a search worker of its own, searching alone for an engine state of its
// own, whose material and pawn caches its evaluations use, as in a search.
class OwnedPositionsTest : public EngineTablesTest {
 protected:
  static void SetUpTestSuite() {
    EngineTablesTest::SetUpTestSuite();
    worker = std::make_unique<SearchWorker>();
    worker->searchFor(state);
  }
  static void TearDownTestSuite() { worker.reset(); }

  // The search state the suite's worker searches with.
  inline static SearchContext state;

  // The position of a FEN.
  static Position at(const std::string& fen, bool chess960 = false);
  // The suite's worker's caches, which a search on that worker evaluates through.
  static EvaluationCaches caches() { return worker->evaluationCaches(); }

  static inline std::unique_ptr<SearchWorker> worker;
};

// The position a FEN describes; a FEN the position refuses fails the running test.
Position positionFromFen(const std::string& fen, bool chess960 = false);

// A square by name ("e4"), and sets of squares by square or by name.
Square square(const char* name);
Bitboard squares(std::initializer_list<Square> list);
Bitboard squares(std::initializer_list<const char*> names);

// The FEN without its last field, the full-move number.
std::string withoutFullMove(const std::string& fen);

// The colour-mirrored twin: ranks in reverse order, letter case swapped, the other side to
// move, the castling letters swapped and put back in FEN order (White's first, the king side
// first), the en-passant rank mirrored. The counters stay; missing trailing fields stay missing.
std::string colourMirroredFen(const std::string& fen);

// The FEN with one more piece (a FEN letter) on an empty square; empty text when the square
// is taken.
std::string withPieceAdded(const std::string& fen, Square s, char piece);

// The board reflected in the line between the d- and e-files, with its en-passant square.
// Castling rights do not survive such a reflection, so the FEN must have none.
std::string fileMirroredFen(const std::string& fen);

}  // namespace quenmoor_test
