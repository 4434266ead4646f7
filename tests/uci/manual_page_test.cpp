// The manual page against the engine it documents: every option that "uci" lists has its entry,
// with the type and, for a spin option, the range the engine declares.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"

namespace {

// One "option name ... type ..." line of the "uci" reply, taken apart.
struct DeclaredOption {
  std::string name, type, min, max;
};

std::optional<DeclaredOption> readOptionLine(const std::string& line) {
  const std::string prefix = "option name ";
  std::size_t typeAt = line.find(" type ");
  if (line.rfind(prefix, 0) != 0 || typeAt == std::string::npos) return std::nullopt;
  DeclaredOption option;
  option.name = line.substr(prefix.size(), typeAt - prefix.size());
  std::istringstream words(line.substr(typeAt + 6));
  words >> option.type;
  for (std::string word; words >> word;) {
    if (word == "min") words >> option.min;
    if (word == "max") words >> option.max;
  }
  return option;
}

TEST(ManualPageTest, DocumentsEveryOptionWithItsTypeAndRange) {
  std::optional<std::string> page = quenmoor_test::readFile(QUENMOOR_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value()) << QUENMOOR_MANUAL_PAGE;

  quenmoor_test::EngineProcess engine({"uci"});
  std::vector<std::string> reply =
      engine.readUntil([](const std::string& line) { return line == "uciok"; });
  int options = 0;
  for (const std::string& line : reply) {
    std::optional<DeclaredOption> option = readOptionLine(line);
    if (!option) continue;
    ++options;
    // The entry's tag: ".B Hash \fR(spin, default 32, 4 to 8192)\fP".
    std::size_t entry = page->find("\n.B " + option->name + " \\fR(" + option->type);
    ASSERT_NE(entry, std::string::npos) << "no entry for " << line;
    std::string tag = page->substr(entry, page->find('\n', entry + 1) - entry);
    if (option->type == "spin") {
      EXPECT_NE(tag.find(", " + option->min + " to " + option->max + ")"), std::string::npos)
          << tag << " against " << line;
    }
  }
  EXPECT_EQ(options, 32);
  EXPECT_EQ(engine.waitExit(), 0);
}

}  // namespace
