// The window on screens of every shape: its default size, full screen with and without
// a window manager, the screen saver, and quick clicks.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "sdl/x_server.hpp"

namespace hv::test {
namespace {

struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Geometry& g) {
  return o << g.w << "x" << g.h << "+" << g.x << "+" << g.y;
}

Geometry geometry(const XServer& x, unsigned long win) {
  const std::string out = x.xdotool({"getwindowgeometry", std::to_string(win)});
  Geometry g;
  const auto at = out.find("Position: "), size = out.find("Geometry: ");
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "Position: %d,%d", &g.x, &g.y);
  if (size != std::string::npos) std::sscanf(out.c_str() + size, "Geometry: %dx%d", &g.w, &g.h);
  return g;
}

// Where the 4:3 picture of a 640 x 350 screen goes in an area of w x h: centred, as
// large as fits.
struct Picture {
  int x, y, w, h;
};
Picture picture_in(int w, int h) {
  if (w * 3 >= h * 4) return {(w - (8 * h + 3) / 6) / 2, 0, (8 * h + 3) / 6, h};
  return {0, (h - (6 * w + 4) / 8) / 2, w, (6 * w + 4) / 8};
}

// The probe's 640 x 350 picture: grey, a red box at 100..139, yellow at 600..639 x 310..349.
// Checks a few screen pixels and the black bars, in a shot whose area at (ox, oy)
// of w x h shows the picture.
::testing::AssertionResult shows_the_picture(const Shot& s, int ox, int oy, int w, int h) {
  if (s.w < ox + w || s.h < oy + h) return ::testing::AssertionFailure() << "shot of " << s.w << "x" << s.h;
  const Picture p = picture_in(w, h);
  struct Point {
    int x, y;
    std::uint32_t rgb;
  };
  for (const Point c : {Point{50, 50, 0x555555}, Point{0, 0, 0x555555}, Point{120, 120, 0xAA0000},
                        Point{620, 330, 0xFFFF55}, Point{639, 349, 0xFFFF55}, Point{639, 0, 0x555555},
                        Point{0, 349, 0x555555}}) {
    const int wx = ox + p.x + (2 * c.x + 1) * p.w / 1280, wy = oy + p.y + (2 * c.y + 1) * p.h / 700;
    if (s.at(wx, wy) != c.rgb)
      return ::testing::AssertionFailure() << "screen " << c.x << "," << c.y << " at " << wx << "," << wy << " is "
                                           << std::hex << s.at(wx, wy);
  }
  // The bars beside or above and below the picture.
  const int bx = p.x > 1 ? ox + p.x / 2 : ox + w / 2, by = p.y > 1 ? oy + p.y / 2 : oy + h / 2;
  if ((p.x > 1 || p.y > 1) && s.at(bx, by) != 0)
    return ::testing::AssertionFailure() << "no black bar at " << bx << "," << by;
  return ::testing::AssertionSuccess();
}

// The first shot the check passes, or the last one taken.
template <typename Take, typename Check>
Shot shot_when(Take take, Check check) {
  Shot s;
  wait_for([&] { return (s = take()).w > 0 && check(s); }, 30);
  return s;
}

// The window manager, where there is one, has framed the window, and so placed it.
bool placed(const XServer& x, unsigned long win, bool window_manager) {
  return !window_manager ||
         x.tool({"xprop", "-id", std::to_string(win), "_NET_FRAME_EXTENTS"}).find(" = ") != std::string::npos;
}

// About 90 % of the usable area, 4:3; a whole multiple of 640 x 480 no longer.
TEST(SdlPresentation, DefaultWindowIsTheLargestFourByThreeInNinetyPercentOfTheDesktop) {
  struct Case {
    int screen_w, screen_h, w, h;
  };
  for (const Case c : {Case{800, 600, 720, 540}, Case{1366, 768, 920, 690}, Case{1280, 1024, 1152, 864},
                       Case{1920, 1080, 1296, 972}, Case{1080, 1920, 972, 729}}) {
    SCOPED_TRACE(testing::Message() << c.screen_w << "x" << c.screen_h);
    XServer server({c.screen_w, c.screen_h, false});
    HV_REQUIRE_X(server);
    Child probe({HV_SDL_PROBE, "window"}, server.env());
    ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
    const unsigned long win = server.horavant_window();
    const Geometry g = geometry(server, win);
    EXPECT_EQ(g.w, c.w);
    EXPECT_EQ(g.h, c.h);
    // Centred on the screen.
    EXPECT_NEAR(g.x, (c.screen_w - c.w) / 2, 1);
    EXPECT_NEAR(g.y, (c.screen_h - c.h) / 2, 1);
    const Shot s = shot_when([&] { return screenshot(server, win); },
                             [&](const Shot& sh) { return shows_the_picture(sh, 0, 0, sh.w, sh.h); });
    EXPECT_TRUE(shows_the_picture(s, 0, 0, s.w, s.h));
  }
}

// Full screen shows the picture whole and centred on the screen, the mouse lands on
// the pixel under it, and the way back gives the window as it was.
TEST(SdlPresentation, FullScreenIsWholeAndCentredAndGoesBackToTheWindowAsItWas) {
  struct Case {
    int w, h;
    bool window_manager;
  };
  for (const Case c : {Case{1920, 1080, false}, Case{1080, 1920, false}, Case{1920, 1080, true},
                       Case{1080, 1920, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.window_manager ? " openbox" : " no window manager"));
    XServer server({c.w, c.h, c.window_manager});
    HV_REQUIRE_X(server);
    Child probe({HV_SDL_PROBE, "window"}, server.env());
    ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
    const unsigned long win = server.horavant_window();
    const std::string w = std::to_string(win);
    server.xdotool({"windowfocus", "--sync", w});
    ASSERT_TRUE(wait_for([&] { return placed(server, win, c.window_manager); }, 30));
    const Geometry before = geometry(server, win);

    server.xdotool({"key", "F11"});
    const auto root = [&] { return screenshot_root(server); };
    Shot s = shot_when(root, [&](const Shot& sh) { return shows_the_picture(sh, 0, 0, c.w, c.h); });
    EXPECT_TRUE(shows_the_picture(s, 0, 0, c.w, c.h));
    const Picture p = picture_in(c.w, c.h);
    // The centre of screen pixel (320, 175), and the last pixel's corner.
    struct Click {
      int x, y;
      const char* at;
    };
    for (const Click k : {Click{p.x + (641 * p.w) / 1280, p.y + (351 * p.h) / 700, "320 175"},
                          Click{p.x + p.w - 1, p.y + p.h - 1, "639 349"}, Click{p.x, p.y, "0 0"}}) {
      server.xdotool({"mousemove", std::to_string(k.x), std::to_string(k.y), "mousedown", "1"});
      EXPECT_EQ(probe.line(10000), std::string("mouse ") + k.at + " 1");
      server.xdotool({"mouseup", "1"});
      EXPECT_EQ(probe.line(10000), std::string("mouse ") + k.at + " 0");
    }

    server.xdotool({"key", "F11"});
    wait_for([&] { return geometry(server, win) == before; }, 30);
    EXPECT_EQ(geometry(server, win), before);
    s = shot_when([&] { return screenshot(server, win); },
                  [&](const Shot& sh) { return shows_the_picture(sh, 0, 0, sh.w, sh.h); });
    EXPECT_EQ(s.w, before.w);
    EXPECT_TRUE(shows_the_picture(s, 0, 0, s.w, s.h));
    server.xdotool({"key", "q"});
    EXPECT_EQ(probe.line(10000), "key 113 16 71");
    EXPECT_EQ(probe.wait(10000), 0) << probe.err();
  }
}

// Started in full screen, with a window manager or without: the whole screen, and
// F11 gives the default window.
TEST(SdlPresentation, TheRealProgramStartedInFullScreenCoversTheScreenAndGoesToItsWindow) {
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "openbox" : "no window manager");
    XServer server({1600, 900, manager});
    HV_REQUIRE_X(server);
    EnvChanges env = server.env();
    Child horavant({HV_HORAVANT, "--fullscreen"}, env);
    const unsigned long win = server.horavant_window();
    ASSERT_NE(win, 0u);
    const Geometry screen{0, 0, 1600, 900};
    wait_for([&] { return geometry(server, win) == screen; }, 30);
    EXPECT_EQ(geometry(server, win), screen);
    server.xdotool({"windowfocus", "--sync", std::to_string(win)});
    server.xdotool({"key", "F11"});
    wait_for([&] { return geometry(server, win).w == 1080; }, 30);
    const Geometry g = geometry(server, win);
    EXPECT_EQ(g.w, 1080);  // 4:3 within 90 % of 1600 x 900
    EXPECT_EQ(g.h, 810);
    kill(horavant.pid(), SIGTERM);
    EXPECT_EQ(horavant.wait(10000), 143) << horavant.err();
  }
}

TEST(SdlPresentation, ScreenSaverRunsWhileAWindowAndStaysOffInFullScreen) {
  XServer server;
  HV_REQUIRE_X(server);
  Child probe({HV_SDL_PROBE, "window"}, server.env());
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server.horavant_window();
  server.xdotool({"windowfocus", "--sync", std::to_string(win)});
  ASSERT_TRUE(server.set_screen_saver(1));
  const auto saver_on = [&] { return server.screen_saver_on(); };
  EXPECT_TRUE(wait_for(saver_on, 30)) << "the screen saver never came in a window";
  server.xdotool({"key", "F11"});
  EXPECT_TRUE(wait_for([&] { return geometry(server, win) == Geometry{0, 0, 1280, 1024}; }, 30)) << "no full screen";
  // Four times the saver's second of idleness for it to come, wrongly.
  EXPECT_FALSE(wait_for(saver_on, 4)) << "the screen saver came in full screen";
  server.xdotool({"key", "F11"});
  EXPECT_TRUE(wait_for(saver_on, 30)) << "the screen saver stayed off back in the window";
  server.xdotool({"key", "q"});
  EXPECT_EQ(probe.wait(10000), 0) << probe.err();
}

// A press and its release that reach the program together still count as a click.
TEST(SdlPresentation, EveryQuickClickCounts) {
  XServer server;
  HV_REQUIRE_X(server);
  Child probe({HV_SDL_PROBE, "window"}, server.env());
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server.horavant_window();
  const Geometry g = geometry(server, win);
  server.xdotool({"mousemove", "--window", std::to_string(win), std::to_string(g.w / 2), std::to_string(g.h / 2)});
  server.xdotool({"click", "--repeat", "15", "--delay", "150", "1"});
  server.xdotool({"click", "--repeat", "5", "--delay", "150", "3"});
  int presses = 0, releases = 0;
  while (presses + releases < 40) {
    const auto line = probe.line(10000);
    if (!line) break;
    if (line->size() > 2 && line->substr(line->size() - 2) == " 0") {
      ++releases;
    } else if (line->rfind("mouse ", 0) == 0) {
      ++presses;
    }
  }
  EXPECT_EQ(presses, 20);
  EXPECT_EQ(releases, 20);
  // Nothing more: the next line is the key.
  server.xdotool({"key", "q"});
  EXPECT_EQ(probe.line(10000), "key 113 16 71");
  EXPECT_EQ(probe.wait(10000), 0) << probe.err();
}

}  // namespace
}  // namespace hv::test
