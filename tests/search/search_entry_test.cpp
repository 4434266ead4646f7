// The search entry's answer: a better line the helpers hand over after the search is the one
// shown last and the one played, with the root moves still every legal move once; without one
// the main thread's own line is both.
#include "search/search_entry.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/parallel_search.h"
#include "search/search_context.h"
#include "search/search_request.h"
#include "search/search_state.h"
#include "search/search_worker.h"
#include "support/engine_tables.h"
#include "uci/uci_reporter.h"

namespace {

// Helpers that deepen nowhere and only hand over a line prepared by the test, or none.
class OfferingHelpers : public DeepeningHelpers {
 public:
  int nextDepth(const SearchWorker&, int completed) override { return completed + 1; }
  const RootState* betterAnswer() const override {
    return offered.completedDepth > 0 ? &offered : nullptr;
  }
  RootState offered;
};

class SearchEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initEngineTables();
    context.resources().table().resize(4);
    worker.shareSearchWith(nullptr, nullptr, &helpers);
    ASSERT_TRUE(position.setFromFen(StartFen, false));
  }

  // Searches the start position to three plies, as a launch would set it up.
  void search() {
    SearchRequest request;
    request.limits.depth = 3;
    context.beginSearch(request);
    context.stop().start(false, false);
    runSearch(worker, position, context.request());
  }

  // The last "info" line with a line of moves, and the "bestmove" line.
  std::string lastLine() const {
    std::string last;
    for (const std::string& line : lines)
      if (line.find(" pv ") != std::string::npos) last = line;
    return last;
  }

  std::vector<std::string> lines;
  UciReporter reporter{[this](const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }};
  SearchContext context{SearchWiring{&reporter}};
  SearchWorker worker{context, 0, true};
  OfferingHelpers helpers;
  Position position;
};

TEST_F(SearchEntryTest, TheMainThreadsLineIsShownAndPlayedWhenNoHelperOffersOne) {
  search();
  ASSERT_FALSE(lines.empty());
  const std::string shown = lastLine();
  EXPECT_EQ(shown.rfind("info depth 3 ", 0), 0u) << shown;
  const std::string first = shown.substr(shown.find(" pv ") + 4, 4);
  EXPECT_EQ(lines.back().rfind("bestmove " + first + " ponder ", 0), 0u) << lines.back();
}

TEST_F(SearchEntryTest, AHelpersDeeperLineIsShownLastAndPlayed) {
  // A legal line the three-ply search would not choose on its own.
  RootMove offered(parseMove(position, "a2a3"));
  offered.line[1] = makeMove(SqH7, SqH6);
  offered.line[2] = makeMove(SqB2, SqB3);
  offered.score = 12;
  helpers.offered.completedDepth = 9;
  helpers.offered.completedBest = offered;

  search();
  ASSERT_FALSE(lines.empty());
  const std::string shown = lastLine();
  EXPECT_EQ(shown.rfind("info depth 9 ", 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.find(" pv ")), " pv a2a3 h7h6 b2b3") << shown;
  EXPECT_EQ(lines.back(), "bestmove a2a3 ponder h7h6");

  // The root moves are still the twenty legal moves, each once, the helper's first.
  const std::vector<RootMove>& rootMoves = context.root().moves;
  ASSERT_EQ(rootMoves.size(), 20u);
  EXPECT_EQ(rootMoves[0].line[0], offered.line[0]);
  EXPECT_EQ(rootMoves[0].score, offered.score);
  std::set<Move> distinct;
  for (const RootMove& rootMove : rootMoves) {
    EXPECT_TRUE(MoveList(position).contains(rootMove.line[0]));
    distinct.insert(rootMove.line[0]);
  }
  EXPECT_EQ(distinct.size(), 20u);
}

}  // namespace
