// A key held down: its repeats queue as keys, and nothing repeats or sticks once the
// window has lost the focus.
#include <gtest/gtest.h>

#include "sdl/x_server.hpp"

namespace hv::test {
namespace {

class HeldKey : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_X(server); }
  XServer server;
};

TEST_F(HeldKey, RepeatsQueueAsKeysAndStopWhenTheFocusGoes) {
  Child probe({HV_SDL_PROBE, "window"}, server.env());
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server.horavant_window();
  const std::string w = std::to_string(win);
  server.xdotool({"windowfocus", "--sync", w});
  server.xdotool({"keydown", "a"});
  int repeats = 0;
  while (probe.line(10000) == std::optional<std::string>("key 97 30 61")) {
    if (++repeats == 10) break;
  }
  EXPECT_EQ(repeats, 10) << "a held key gives one entry per repeat";
  ASSERT_TRUE(server.take_focus_away());
  // Whatever was on its way arrives before a click that follows it: once the click's
  // release is reported, every repeat sent before the focus went has been read.
  server.xdotool({"mousemove", "--window", w, "300", "300", "click", "1"});
  const auto release = [](const std::string& l) { return l.rfind("mouse ", 0) == 0 && l.substr(l.size() - 2) == " 0"; };
  std::optional<std::string> line;
  while ((line = probe.line(10000)) && !release(*line)) {
  }
  ASSERT_TRUE(line.has_value()) << "the click never came";
  EXPECT_EQ(probe.line(1500), std::nullopt) << "the key went on repeating without the focus";
  server.xdotool({"keyup", "a"});
  server.xdotool({"windowfocus", "--sync", w});
  server.xdotool({"key", "q"});
  EXPECT_EQ(probe.line(10000), "key 113 16 71");
  EXPECT_EQ(probe.wait(10000), 0);
}

// Held through the title's wait, the curtain and the start of the clock: the repeats
// end the title's wait, the menu phase drops them, and the clock, seeing one at its
// first key poll, starts the program again, whose title wait the next repeat ends.
TEST_F(HeldKey, ThroughTheCurtainAndTheClockStart) {
  EnvChanges env = server.env();
  env.emplace_back("SDL_AUDIODRIVER", "dummy");
  Child horavant({HV_HORAVANT}, env);
  const unsigned long win = server.horavant_window();
  ASSERT_NE(win, 0u);
  const std::string w = std::to_string(win);
  server.xdotool({"windowfocus", "--sync", w});
  // Twice 640 x 480: the rows and places below are counted in that window, where the
  // 640 x 350 screen's pixel (x, y) covers window pixel (2x + 1, (2y + 1) * 960 / 700).
  server.xdotool({"windowmove", w, "0", "0"});
  server.xdotool({"windowsize", w, "1280", "960"});
  const auto at_350 = [](const Shot& s, int x, int y) { return s.at(2 * x + 1, (2 * y + 1) * 960 / 700); };
  const auto count_350 = [](const Shot& s, std::uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0 * 960 / 350; y < (y1 + 1) * 960 / 350; ++y)
      for (int x = 2 * x0; x < 2 * (x1 + 1); ++x) n += s.at(x, y) == colour ? 1 : 0;
    return n;
  };
  const auto in_the_window = [&](const auto& check) {
    return wait_for(
        [&] {
          const Shot s = screenshot(server, win);
          return s.w == 1280 && s.h == 960 && check(s);
        },
        60);
  };
  // The title screen's red clock face.
  ASSERT_TRUE(in_the_window([&](const Shot& s) { return at_350(s, 245, 185) == rgb(4); })) << "no title screen";
  server.xdotool({"keydown", "a"});
  // The curtain falls while the repeats pile up; then the settings panel's instruction line.
  ASSERT_TRUE(in_the_window([&](const Shot& s) { return count_350(s, rgb(7), 24, 126, 360, 139) > 200; }))
      << "no settings panel";
  // Programmstart with the mouse, since another key would end the repeating: press
  // on the first title, which opens its list, and move down onto the first entry.
  server.xdotool({"mousemove", "--window", w, "80", "22", "mousedown", "1"});
  const bool list_open = in_the_window([&](const Shot& s) { return at_350(s, 140, 50) == rgb(7); });
  server.xdotool({"mousemove", "--window", w, "80", "85"});
  server.xdotool({"mouseup", "1"});
  ASSERT_TRUE(list_open) << "the first list never opened";
  const auto yellow_in_row_20 = [&](const Shot& s) { return count_350(s, 0xFFFF55u, 0, 266, 639, 279); };
  EXPECT_TRUE(in_the_window([&](const Shot& s) { return yellow_in_row_20(s) > 100; })) << "no start notice";
  // Back at the title: the picture is the 640 x 350 one, whose window is filled
  // with the grey of its screen (the clock's is black), and the notice has gone.
  EXPECT_TRUE(in_the_window([&](const Shot& s) { return s.at(40, 900) == 0x555555u && yellow_in_row_20(s) == 0; }))
      << "still the start notice: the clock never came";
  ASSERT_TRUE(server.take_focus_away());
  server.xdotool({"keyup", "a"});
  EXPECT_EQ(horavant.wait(500), -1) << "the program ended: " << horavant.err();
}

}  // namespace
}  // namespace hv::test
