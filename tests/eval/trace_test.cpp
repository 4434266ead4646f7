// The "eval" breakdown text: layout, the start position's rows, value endgames, and the
// agreement of its columns and final value with the evaluation itself.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "support/positions.h"

namespace {

class TraceTest : public quenmoor_test::OwnedPositionsTest {
 protected:
  static std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The row whose label is `label`, without its line break; empty when there is none.
  static std::string rowOf(const std::string& text, const std::string& label) {
    for (const std::string& line : linesOf(text))
      if (line.size() > 20 && line.compare(0, 20, std::string(20 - label.size(), ' ') + label) == 0)
        return line;
    return {};
  }
};

const std::string Header =
    "           Eval term |    White    |    Black    |     Total     \n"
    "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
    "---------------------+-------------+-------------+---------------\n";

// Where a per-colour row's White and Black "MG EG" pairs start.
constexpr size_t WhiteColumns = 23;
constexpr size_t BlackColumns = 37;

const char* const SplitRows[] = {"Knights", "Bishops", "Rooks", "Queens", "Mobility",
                                 "King safety", "Threats", "Passed pawns", "Space"};
const char* const UnsplitRows[] = {"Material, PST, Tempo", "Material imbalance", "Pawns",
                                   "Unstoppable pawns", "Total"};

TEST_F(TraceTest, StartPositionShowsOnlyTheTempo) {
  const std::string text = traceEvaluation(
      at("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), builtInWeights());

  EXPECT_EQ(text.substr(0, Header.size()), Header);
  EXPECT_EQ(rowOf(text, "Material, PST, Tempo"),
            "Material, PST, Tempo |   ---   --- |   ---   --- |  +0.12  +0.06 ");
  EXPECT_EQ(rowOf(text, "Total"), "               Total |   ---   --- |   ---   --- |  +0.12  +0.06 ");
  // Each h1 rook stands trapped beside its uncastled king: 180 / 2 = 90 = 0.45 pawns.
  EXPECT_EQ(rowOf(text, "Rooks"), "               Rooks | -0.45  0.00 | -0.45  0.00 |  +0.00  +0.00 ");

  // Every other row balances: the two colours' columns agree and the total is zero.
  for (const char* label : SplitRows) {
    const std::string row = rowOf(text, label);
    ASSERT_EQ(row.size(), 65u) << label;
    EXPECT_EQ(row.substr(WhiteColumns, 11), row.substr(BlackColumns, 11)) << label;
    EXPECT_EQ(row.substr(48), " |  +0.00  +0.00 ") << label;
  }
  for (const char* label : {"Material imbalance", "Pawns", "Unstoppable pawns"})
    EXPECT_EQ(rowOf(text, label).substr(20),
              " |   ---   --- |   ---   --- |  +0.00  +0.00 ") << label;

  const std::string footer =
      "\nUncertainty margin: White: +0.00, Black: +0.00\n"
      "Scaling: 100.00% MG,   0.00% * 100.00% EG.\n"
      "Total evaluation: 0.12";
  ASSERT_GE(text.size(), footer.size());
  EXPECT_EQ(text.substr(text.size() - footer.size()), footer);
  // Header, thirteen rows, the separator and the total, then the footer.
  EXPECT_EQ(linesOf(text).size(), 3u + 13u + 2u + 4u);
}

TEST_F(TraceTest, ValueEndgamePrintsZeroRowsAndNoFooter) {
  // King and knight against king: the evaluator decides, no term is computed.
  const std::string text = traceEvaluation(at("8/8/3k4/8/8/3NK3/8/8 w - - 0 1"), builtInWeights());
  EXPECT_EQ(text.substr(0, Header.size()), Header);
  for (const char* label : SplitRows)
    EXPECT_EQ(rowOf(text, label).substr(20), " |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 ")
        << label;
  for (const char* label : UnsplitRows)
    EXPECT_EQ(rowOf(text, label).substr(20), " |   ---   --- |   ---   --- |  +0.00  +0.00 ")
        << label;
  EXPECT_EQ(text.find("Uncertainty"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(linesOf(text).size(), 3u + 13u + 2u);
}

TEST_F(TraceTest, PawnEndingIsBlendedFromTheEndGameAlone) {
  const std::string text = traceEvaluation(at("8/5k2/2p3p1/8/3P4/1P3K2/8/8 w - - 0 1"), builtInWeights());
  EXPECT_NE(text.find("\nScaling:   0.00% MG, 100.00% * 100.00% EG.\n"), std::string::npos);
}

TEST_F(TraceTest, ScalingLineGivesPhaseAndScaleAsPercentages) {
  struct Case {
    const char* fen;
    const char* line;
  } cases[] = {
      // Phase 112 of 128 without White's queen: 87.5% and 12.5%.
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNB1K2R w KQkq - 4 4",
       "\nScaling:  87.50% MG,  12.50% * 100.00% EG.\n"},
      // Queen, rook and knight left: phase 6, 4.6875% and 95.3125%.
      {"6k1/5p1p/6pQ/6N1/8/8/5PPP/5RK1 w - - 0 1",
       "\nScaling:   4.69% MG,  95.31% * 100.00% EG.\n"},
      // Opposite-coloured bishops and one pawn: the end game counts 8/64.
      {"7k/8/4P3/8/8/8/8/2b1KB2 w - - 0 1", "\nScaling:   0.00% MG, 100.00% *  12.50% EG.\n"},
  };
  for (const Case& c : cases)
    EXPECT_NE(traceEvaluation(at(c.fen), builtInWeights()).find(c.line), std::string::npos)
        << c.fen;
}

TEST_F(TraceTest, FinalValueIsTheEvaluationAndTheSideToMoveIsTheRoot) {
  const char* fens[] = {
      "r4rk1/pp3pbp/3p1np1/q1pP2N1/2P1PQ2/2N5/PP4PP/R4RK1 b - - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "6k1/5p1p/6pQ/6N1/8/8/5PPP/5RK1 b - - 0 1",
  };
  for (const char* fen : fens) {
    const Position pos = at(fen);
    // The breakdown weighs the side to move's king as the root side's.
    const std::string text = traceEvaluation(pos, builtInWeights());

    // Evaluated with the same root, the value printed is the evaluation from White's side.
    EvaluationCaches sideToMoveAsRoot = caches();
    sideToMoveAsRoot.rootSide = pos.sideToMove();
    Value margin = 0;
    const Value value = evaluate(pos, margin, sideToMoveAsRoot);
    const Value whiteValue = pos.sideToMove() == White ? value : -value;
    std::ostringstream expected;
    expected.setf(std::ios::fixed);
    expected.precision(2);
    expected << "\nTotal evaluation: " << double(whiteValue) / 198;
    ASSERT_GE(text.size(), expected.str().size()) << fen;
    EXPECT_EQ(text.substr(text.size() - expected.str().size()), expected.str()) << fen;
  }
}

TEST_F(TraceTest, MirroredPositionSwapsTheColourColumns) {
  const char* fens[] = {
      "r4rk1/pp3pbp/3p1np1/q1pP2N1/2P1PQ2/2N5/PP4PP/R4RK1 w - - 0 1",
      "2kr3r/ppp2ppp/2n1b3/2b1P3/8/2N2N2/PPP2PPP/R1B1K2R b KQ - 3 11",
  };
  for (const char* fen : fens) {
    Position pos = at(fen);
    const std::string original = traceEvaluation(pos, builtInWeights());
    pos.mirror();
    const std::string mirrored = traceEvaluation(pos, builtInWeights());

    for (const char* label : SplitRows) {
      const std::string a = rowOf(original, label);
      const std::string b = rowOf(mirrored, label);
      ASSERT_FALSE(a.empty() || b.empty()) << label;
      EXPECT_EQ(a.substr(WhiteColumns, 11), b.substr(BlackColumns, 11)) << fen << " " << label;
      EXPECT_EQ(a.substr(BlackColumns, 11), b.substr(WhiteColumns, 11)) << fen << " " << label;
    }
    // The margins trade places too.
    const auto marginsOf = [](const std::string& text) {
      const size_t white = text.find("White: ") + 7;
      const size_t black = text.find(", Black: ");
      return std::make_pair(text.substr(white, black - white),
                            text.substr(black + 9, text.find('\n', black) - black - 9));
    };
    EXPECT_EQ(marginsOf(original).first, marginsOf(mirrored).second) << fen;
    EXPECT_EQ(marginsOf(original).second, marginsOf(mirrored).first) << fen;
  }
}

}  // namespace
