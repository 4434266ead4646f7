// The manual page against the engine it documents: every option that "uci" lists has its entry,
// with the type and, for a spin option, the range the engine declares; and the page is dated
// with the month and year of the engine's build stamp.
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "uci/uci.h"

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

TEST(ManualPageTest, TitleLineCarriesTheBuildStampsMonthAndYear) {
  std::optional<std::string> page = quenmoor_test::readFile(QUENMOOR_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value()) << QUENMOOR_MANUAL_PAGE;
  const std::string titlePrefix = "\n.TH QUENMOOR 6 \"";
  std::size_t titleAt = page->find(titlePrefix);
  ASSERT_NE(titleAt, std::string::npos);
  std::size_t dateAt = titleAt + titlePrefix.size();
  std::string date = page->substr(dateAt, page->find('"', dateAt) - dateAt);

  // The stamp is two digits each of year, month and day ("270102"); the page spells the month
  // out and gives the year in full ("January 2027").
  static const std::array<std::string, 12> MonthNames = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  std::string stamp = engineInfo(false).substr(10, 6);
  int month = std::stoi(stamp.substr(2, 2));
  ASSERT_TRUE(month >= 1 && month <= 12) << stamp;
  EXPECT_EQ(date, MonthNames[month - 1] + " 20" + stamp.substr(0, 2)) << "stamp " << stamp;
}

}  // namespace
