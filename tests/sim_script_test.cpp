// The horavant-sim script language, read in-process.
#include <gtest/gtest.h>

#include "sim_script.hpp"

namespace hv::sim {
namespace {

TEST(SimScriptTest, ClockJumpsBothWays) {
  // Times are seconds in the text but nanoseconds in at_ns, so 20.5 becomes 20'500'000'000. The
  // comment after -90 must not disturb the command, and lines count from 1.
  const std::vector<Command> c = parse_script("10 clock +3600\n20.5 clock -90   # back\n30 clock +0\n");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].kind, Command::Kind::clock);
  EXPECT_EQ(c[0].at_ns, 10'000'000'000);
  EXPECT_EQ(c[0].clock_s, 3600);
  EXPECT_EQ(c[1].at_ns, 20'500'000'000);
  EXPECT_EQ(c[1].clock_s, -90);
  EXPECT_EQ(c[1].line, 2);
  EXPECT_EQ(c[2].clock_s, 0);
}

TEST(SimScriptTest, ClockNeedsASignedWholeNumber) {
  for (const char* text : {"1 clock 3600\n", "1 clock\n", "1 clock +1.5\n", "1 clock +\n", "1 clock + 5\n",
                           "1 clock +5 +5\n", "1 clock --5\n", "1 clock +5s\n"}) {
    // Each text must throw; one that parses is recorded as a failure without stopping the
    // remaining cases.
    try {
      parse_script(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line, 1) << text;
      EXPECT_EQ(e.what, "clock takes +SECONDS or -SECONDS, such as +3600") << text;
    }
  }
}

TEST(SimScriptTest, QuotedWordsAreShortAndHarmless) {
  struct Case {
    std::string word, shown;
  };
  // The limit of 60 counts characters of the input, not of the output: each stray \x80 is shown as
  // four characters, yet 60 of them fit. A lone \xe2 uses one place, leaving 59 for the letters
  // after it. Valid UTF-8 such as the euro sign passes unchanged, while control characters are
  // escaped byte by byte, even when validly encoded.
  const Case cases[] = {
      {"F13", "'F13'"},
      {"\x1b[2J", "'\\x1b[2J'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"\xc2\x9b" "1m", "'\\xc2\\x9b1m'"},  // the C1 form of ESC [
      {"gr\xc3\xbc\xc3\x9f", "'gr\xc3\xbc\xc3\x9f'"},
      {"\xe2\x82\xac", "'\xe2\x82\xac'"},
      {"\xc3", "'\\xc3'"},  // a character cut short
      {std::string(61, 'k'), "'" + std::string(60, 'k') + "'..."},
      {std::string(60, 'k'), "'" + std::string(60, 'k') + "'"},
      {std::string(4000, '\x80'), "'" + [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "\\x80";
         return s;
       }() + "'..."},
      {std::string(100, '\xe2').substr(0, 1) + std::string(200, 'a'), "'\\xe2" + std::string(59, 'a') + "'..."},
  };
  for (const Case& c : cases) EXPECT_EQ(in_quotes(c.word), c.shown);
}

}  // namespace
}  // namespace hv::sim
