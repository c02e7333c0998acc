// The horavant-sim script language, read in-process.
#include <gtest/gtest.h>

#include "sim_script.hpp"

namespace hv::sim {
namespace {

TEST(SimScriptTest, ClockJumpsBothWays) {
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
    try {
      parse_script(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line, 1) << text;
      EXPECT_EQ(e.what, "clock takes +SECONDS or -SECONDS, such as +3600") << text;
    }
  }
}

}  // namespace
}  // namespace hv::sim
