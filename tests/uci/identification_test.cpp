/*
 * Compares the engine's start-up line and its full option listing with text typed out here, so a
 * change in wording, spacing or order fails. The stamp is the one part taken from the engine's own
 * text; the thread count and split depth, which follow the number given to initOptions, are passed
 * in by the test. No session is needed, just a registry that initOptions has filled.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "uci/option_table.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

TEST(IdentificationTest, StartUpLineAndUciIdentity) {
  // The stamp depends on the build day, so only its shape is pinned.
  const std::string line = engineInfo(false);
  // The name's 8 letters and two spaces fill positions 0 to 9, so the stamp starts at 10.
  std::string stamp = line.substr(10, 6);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << line;
  EXPECT_EQ(line, "Quenmoor  " + stamp + " 64bit SSE4.2 by the Quenmoor developers");
  // The true form breaks the line before the author and has no "id name" in front; that appears
  // only in the full reply.
  EXPECT_EQ(engineInfo(true),
            "Quenmoor  " + stamp + " 64bit SSE4.2\nid author the Quenmoor developers");
}

// The full listing, typed out: every option, the empty line before the first one, and uciok.
std::string expectedUciReply(const std::string& threads, const std::string& minSplitDepth) {
  std::string stamp = engineInfo(false).substr(10, 6);
  // The reply is compared as one string, so an option that is added, moved or given another
  // default or range needs the same edit here. Nothing follows uciok, not even a line break.
  return "id name Quenmoor  " + stamp + " 64bit SSE4.2\n"
         "id author the Quenmoor developers\n"
         "\n"
         "option name Use Debug Log type check default false\n"
         "option name Use Search Log type check default false\n"
         "option name Search Log Filename type string default SearchLog.txt\n"
         "option name Book File type string default book.bin\n"
         "option name Best Book Move type check default false\n"
         "option name Mobility (Middle Game) type spin default 100 min 0 max 200\n"
         "option name Mobility (Endgame) type spin default 100 min 0 max 200\n"
         "option name Passed Pawns (Middle Game) type spin default 100 min 0 max 200\n"
         "option name Passed Pawns (Endgame) type spin default 100 min 0 max 200\n"
         "option name Space type spin default 100 min 0 max 200\n"
         "option name Aggressiveness type spin default 100 min 0 max 200\n"
         "option name Cowardice type spin default 100 min 0 max 200\n"
         "option name Evaluation type combo default Classic var Classic var Network\n"
         "option name Network File type string default <empty>\n"
         "option name Min Split Depth type spin default " + minSplitDepth + " min 4 max 7\n"
         "option name Max Threads per Split Point type spin default 5 min 4 max 8\n"
         "option name Threads type spin default " + threads + " min 1 max 32\n"
         "option name Use Sleeping Threads type check default true\n"
         "option name Parallel Search type combo default Split Points var Split Points var "
         "Shared Table\n"
         "option name Hash type spin default 32 min 4 max 8192\n"
         "option name Clear Hash type button\n"
         "option name Ponder type check default true\n"
         "option name OwnBook type check default false\n"
         "option name MultiPV type spin default 1 min 1 max 500\n"
         "option name Skill Level type spin default 20 min 0 max 20\n"
         "option name Emergency Move Horizon type spin default 40 min 0 max 50\n"
         "option name Emergency Base Time type spin default 200 min 0 max 30000\n"
         "option name Emergency Move Time type spin default 70 min 0 max 5000\n"
         "option name Minimum Thinking Time type spin default 20 min 0 max 5000\n"
         "option name Slow Mover type spin default 100 min 10 max 1000\n"
         "option name UCI_Chess960 type check default false\n"
         "option name UCI_AnalyseMode type check default false\n"
         "uciok";
}

TEST(IdentificationTest, UciReplyListsDefaultsNotCurrentValues) {
  OptionRegistry options;
  initOptions(options, 4);
  EXPECT_EQ(uciReply(options), expectedUciReply("4", "4"));
  // Filling the same registry again must replace the earlier defaults: 64 gives 32 threads, the
  // top of that option's range, and the split depth goes from 4 to 7.
  initOptions(options, 64);
  ASSERT_TRUE(options["Hash"].assign("64"));  // the listing shows defaults, not current values
  // The "32" passed here is the thread count; the Hash default of 32 stands in the typed text and
  // must appear although the option now holds 64.
  EXPECT_EQ(uciReply(options), expectedUciReply("32", "7"));
}

}  // namespace
