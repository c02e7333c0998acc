// The real program in a real X server, worked as a person would: keys typed with
// xdotool, the window's picture read back from the server.
#include <gtest/gtest.h>

#include "host/letterbox.hpp"
#include "seam/framebuffer.hpp"
#include "sdl/x_server.hpp"

namespace hv::test {
namespace {

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_X(server); }

  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"key", "--delay", "60"};
    args.insert(args.end(), names.begin(), names.end());
    server.xdotool(args);
  }
  // The colour at the centre of a screen pixel, in the window as it is now.
  std::uint32_t at(const Shot& s, int screen_h, int x, int y) const {
    const Placement p = place_picture(s.w, s.h, 640, screen_h);
    const Rect& a = p.area;
    return s.at(a.x0 + (2 * x + 1) * a.width() / 1280, a.y0 + (2 * y + 1) * a.height() / (2 * screen_h));
  }
  // Window pixels of exactly that colour over a rectangle of screen pixels.
  int count(const Shot& s, int screen_h, std::uint8_t colour, int x0, int y0, int x1, int y1) const {
    const Placement p = place_picture(s.w, s.h, 640, screen_h);
    int n = 0;
    const Rect& a = p.area;
    for (int wy = a.y0 + y0 * a.height() / screen_h; wy < a.y0 + (y1 + 1) * a.height() / screen_h; ++wy)
      for (int wx = a.x0 + x0 * a.width() / 640; wx < a.x0 + (x1 + 1) * a.width() / 640; ++wx) n += s.at(wx, wy) == rgb(colour);
    return n;
  }
  // Takes screenshots until the check holds: the first that passes. Every phase
  // gets the same generous limit, long enough for the curtain on a busy machine.
  template <typename Check>
  Shot shot_when(Check check) {
    Shot s;
    if (!wait_for([&] { return (s = screenshot(server, window)).w > 0 && check(s); }, 60))
      ADD_FAILURE() << "the picture did not come";
    return s;
  }

  XServer server;
  unsigned long window = 0;
};

TEST_F(EndToEnd, FromTheTitleThroughEveryPhaseToProgrammende) {
  EnvChanges env = server.env();
  env.emplace_back("SDL_AUDIODRIVER", "dummy");
  Child horavant({HV_HORAVANT}, env);
  window = server.horavant_window();
  ASSERT_NE(window, 0u);
  // Titled "Horavant" (found by that name), with the title screen's clock as its icon, the largest size.
  // xprop reads properties up to a length, too short for 256 x 256 pixels (as longs).
  const std::string icon = server.tool({"xprop", "-len", "1000000", "-id", std::to_string(window), "_NET_WM_ICON"});
  EXPECT_NE(icon.find("Icon (256 x 256)"), std::string::npos) << icon.substr(0, 200);
  server.xdotool({"windowfocus", "--sync", std::to_string(window)});
  // Twice 640 x 480, so that the checks below meet whole pixels, not blended edges.
  server.xdotool({"windowmove", std::to_string(window), "0", "0"});
  server.xdotool({"windowsize", std::to_string(window), "1280", "960"});

  // The title screen: the small clock's red face, the panel's dark grey.
  shot_when([&](const Shot& s) { return at(s, 350, 245, 185) == rgb(4) && at(s, 350, 100, 100) == rgb(8); });

  // Any key: the curtain, then the settings panel with its red status lines.
  keys({"a"});
  Shot s = shot_when([&](const Shot& x) { return count(x, 350, 7, 24, 126, 360, 139) > 200; });
  EXPECT_EQ(at(s, 350, 245, 185), rgb(8));  // under the curtain
  const int red_row_12 = count(s, 350, 4, 24, 154, 340, 167);
  EXPECT_GT(red_row_12, 300);

  // F1 opens the first list; Right and Enter choose "Datum einblenden".
  keys({"F1"});
  shot_when([&](const Shot& x) { return at(x, 350, 140, 50) == rgb(7); });
  keys({"Right", "Return"});
  s = shot_when([&](const Shot& x) { return at(x, 350, 140, 50) == rgb(8) && count(x, 350, 4, 24, 154, 340, 167) != red_row_12; });
  EXPECT_GT(count(s, 350, 4, 24, 154, 340, 167), 300);

  // Infos, Version: the about box in the middle, then Enter closes it.
  keys({"F1", "Left", "Return"});
  shot_when([&](const Shot& x) { return at(x, 350, 300, 125) == rgb(7) && at(x, 350, 91, 122) == rgb(0); });
  keys({"Return"});
  shot_when([&](const Shot& x) { return at(x, 350, 300, 125) == rgb(8); });

  // Programmstart: the yellow notice, then the clock on the 640 x 480 screen.
  keys({"F1", "Return"});
  shot_when([&](const Shot& x) { return count(x, 350, 14, 24, 266, 440, 279) > 100; });
  // The dial drawn: the rim at 12 and at 3 o'clock (the marker, passing one of them,
  // is never on both) and the 12 o'clock stroke.
  s = shot_when([&](const Shot& x) {
    return at(x, 480, 300, 38) == rgb(8) && at(x, 480, 501, 239) == rgb(8) && at(x, 480, 0, 0) == rgb(0) &&
           at(x, 480, 300, 60) == rgb(7);
  });
  EXPECT_EQ(at(s, 480, 300, 39), rgb(8));
  // The red marker steps round the rim; after its first second the date shows.
  shot_when([&](const Shot& x) { return count(x, 480, 4, 90, 30, 510, 450) > 20; });
  shot_when([&](const Shot& x) { return count(x, 480, 8, 264, 304, 343, 319) > 100; });

  // A key restarts the program at its title screen; then quit from the menu.
  keys({"x"});
  shot_when([&](const Shot& x) { return at(x, 350, 245, 185) == rgb(4); });
  keys({"a"});
  shot_when([&](const Shot& x) { return count(x, 350, 7, 24, 126, 360, 139) > 200; });
  keys({"F1", "Up", "Return"});
  EXPECT_EQ(horavant.wait(10000), 0) << horavant.err();
}

}  // namespace
}  // namespace hv::test
