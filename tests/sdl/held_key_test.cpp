// A key held down: its repeats queue as keys, and nothing repeats or sticks once the
// window has lost the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sdl/x_server.hpp"

namespace hv::test {
namespace {

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

class HeldKey : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_X(server); }
  void xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    server.tool(argv);
  }
  XServer server;
};

TEST_F(HeldKey, RepeatsQueueAsKeysAndStopWhenTheFocusGoes) {
  Child probe({HV_SDL_PROBE, "window"}, server.env());
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server.horavant_window();
  xdotool({"windowfocus", "--sync", std::to_string(win)});
  xdotool({"keydown", "a"});
  int repeats = 0;
  while (probe.line(1500) == std::optional<std::string>("key 97 30 61")) {
    if (++repeats == 10) break;
  }
  EXPECT_EQ(repeats, 10) << "a held key gives one entry per repeat";
  ASSERT_TRUE(server.take_focus_away());
  // Whatever was on its way arrives at once; after that nothing more comes.
  while (probe.line(300)) {
  }
  EXPECT_EQ(probe.line(1500), std::nullopt) << "the key went on repeating without the focus";
  xdotool({"keyup", "a"});
  xdotool({"windowfocus", "--sync", std::to_string(win)});
  xdotool({"key", "q"});
  EXPECT_EQ(probe.line(3000), "key 113 16 71");
  EXPECT_EQ(probe.wait(5000), 0);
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
  xdotool({"windowfocus", "--sync", std::to_string(win)});
  // Twice 640 x 480: the rows and places below are counted in that window.
  xdotool({"windowmove", std::to_string(win), "0", "0"});
  xdotool({"windowsize", std::to_string(win), "1280", "960"});
  sleep_s(0.5);
  xdotool({"keydown", "a"});
  sleep_s(12);  // the curtain falls while the repeats pile up
  // Programmstart with the mouse, since another key would end the repeating: press
  // on the first title and move down onto the first entry.
  const std::string w = std::to_string(win);
  xdotool({"mousemove", "--window", w, "80", "22", "mousedown", "1"});
  sleep_s(0.3);
  xdotool({"mousemove", "--window", w, "80", "85"});
  sleep_s(0.3);
  xdotool({"mouseup", "1"});
  sleep_s(2);
  const auto yellow_in_row_20 = [](const Shot& shot) {
    int n = 0;
    for (int y = 730; y < 765; ++y)
      for (int x = 0; x < shot.w; ++x) n += shot.at(x, y) == 0xFFFF55u ? 1 : 0;
    return n;
  };
  EXPECT_GT(yellow_in_row_20(screenshot(server, win)), 100) << "no start notice";
  sleep_s(7.2);
  // Back at the title: the picture is the 640 x 350 one, whose window is filled
  // with the grey of its screen (the clock's is black).
  const Shot s = screenshot(server, win);
  ASSERT_GT(s.w, 0);
  EXPECT_EQ(s.at(40, 900), 0x555555u);
  EXPECT_EQ(yellow_in_row_20(s), 0) << "still the start notice: the clock never came";
  ASSERT_TRUE(server.take_focus_away());
  xdotool({"keyup", "a"});
  EXPECT_EQ(horavant.wait(500), -1) << "the program ended: " << horavant.err();
}

}  // namespace
}  // namespace hv::test
