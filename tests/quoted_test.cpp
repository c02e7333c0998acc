// Words in messages: what a terminal would obey is escaped, a long word is cut, and a
// control character is found wherever a name is refused for one.
#include <gtest/gtest.h>

#include <string>

#include "seam/quoted.hpp"

namespace hv::test {
namespace {

TEST(QuotedTest, EnvironmentValuesAreShownLikeArgumentsWithoutQuotes) {
  struct Case {
    std::string value, shown;
  };
  const Case cases[] = {
      {":0", ":0"},
      {"a\x1b[31mb:0", "a\\x1b[31mb:0"},
      {"a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},  // C1 CSI
      {"k\xc3\xa4se", "k\xc3\xa4se"},         // a letter of UTF-8 stays
      {"\xff", "\\xff"},                       // no UTF-8 at all
      {std::string(60, 'x'), std::string(60, 'x')},
      {std::string(100000, 'x'), std::string(60, 'x') + "..."},
      {std::string(59, 'x') + "\xc3\xa4\xc3\xa4", std::string(59, 'x') + "\xc3\xa4..."},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_value(c.value), c.shown) << c.value.substr(0, 80);
}

TEST(QuotedTest, ControlCharactersAreTheC0OnesDelAndTheC1Ones) {
  struct Case {
    std::string word;
    bool control;
  };
  const Case cases[] = {
      {"a.png", false},
      {"k\xc3\xa4se.png", false},
      {"\xc2\xa0" "nbsp.png", false},  // U+00A0, the first after the C1 controls
      {std::string("a\0b", 3), true},
      {"a\x1f" "b", true},
      {"a\x7f" "b", true},
      {"a\xc2\x80" "b", true},
      {"a\xc2\x9b" "b", true},
      {"a\xc2\x9f" "b", true},
      {"a\xc2", false},  // cut short: no character, but none that a terminal obeys
  };
  for (const Case& c : cases) EXPECT_EQ(holds_control(c.word), c.control) << in_quotes(c.word);
}

}  // namespace
}  // namespace hv::test
