// The window where people keep a desk clock: placed and sized, above other windows,
// without a frame, in another time zone, and in another program's window as a
// screen saver. What a user sees: the window's place, size, state and picture.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/letterbox.hpp"
#include "png_read.hpp"
#include "sdl/x_server.hpp"
#include "temp_dir.hpp"
#include "wayland/wayland_server.hpp"

// Last: its macros (None, Status) clash with names above.
#include <X11/Xlib.h>

namespace hv::test {
namespace {

// The window's outer edges as the user sees them: with the frame the window
// manager put around it.
struct Edges {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom: one past the last pixel
  int w = 0, h = 0;                              // the window itself, inside the frame
  bool framed = false;
};

int number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

Edges edges(const XServer& x, unsigned long window) {
  const std::string info = x.tool({"xwininfo", "-id", std::to_string(window)});
  Edges e;
  const int cx = number_after(info, "Absolute upper-left X:"), cy = number_after(info, "Absolute upper-left Y:");
  e.w = number_after(info, "Width:");
  e.h = number_after(info, "Height:");
  // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
  int l = 0, r = 0, t = 0, b = 0;
  const std::string extents = x.tool({"xprop", "-id", std::to_string(window), "_NET_FRAME_EXTENTS"});
  const std::size_t eq = extents.find('=');
  if (eq != std::string::npos) std::sscanf(extents.c_str() + eq + 1, " %d, %d, %d, %d", &l, &r, &t, &b);
  e.framed = l + r + t + b > 0;
  e.left = cx - l;
  e.top = cy - t;
  e.right = cx + e.w + r;
  e.bottom = cy + e.h + b;
  return e;
}

std::string prop(const XServer& x, unsigned long window, const char* name) {
  return x.tool({"xprop", "-id", std::to_string(window), name});
}

// The colour at the centre of a pixel of the 640 x 480 clock, letterboxed in the shot.
std::uint32_t clock_at(const Shot& s, int x, int y) {
  const Rect a = place_picture(s.w, s.h, 640, 480).area;
  return s.at(a.x0 + (2 * x + 1) * a.width() / 1280, a.y0 + (2 * y + 1) * a.height() / 960);
}
// The dial's 12 o'clock stroke on black (the title screen is grey all over).
bool shows_clock(const Shot& s) {
  return s.w > 0 && clock_at(s, 300, 60) == rgb(7) && clock_at(s, 0, 0) == rgb(0) && clock_at(s, 639, 0) == rgb(0);
}

// The arguments of a desktop entry action's command line, after the program's name.
std::vector<std::string> action_args(const std::string& action) {
  std::ifstream entry(std::string(HV_SOURCE_DIR) + "/data/horavant.desktop");
  bool in_action = false;
  for (std::string line; std::getline(entry, line);) {
    if (line.rfind('[', 0) == 0) in_action = line == "[Desktop Action " + action + "]";
    if (!in_action || line.rfind("Exec=horavant ", 0) != 0) continue;
    std::istringstream words(line.substr(14));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    return args;
  }
  return {"--no-such-action"};
}

class DeskWindow : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_X(server); }
  // A window is gone with its program before the next one is looked for.
  void no_window_left() {
    ASSERT_TRUE(wait_for([&] { return server.xdotool({"search", "--name", "^Horavant$"}).empty(); }, 30));
  }
  XServer server{ScreenSetup{1280, 1024, true, 24}};
};

// Where the window manager carries out the place, the frame and the state.
TEST_F(DeskWindow, GeometryOnTopAndFramelessAsAsked) {
  constexpr int any = -100000;
  struct Case {
    std::vector<std::string> args;
    int left, top, right, bottom;  // the outer edges, frame included; any: not asked
    int w, h;                      // the window inside its frame; 0: the usual size
    bool above, framed;
  };
  const Case cases[] = {
      {{"--geometry", "640x480+100+50"}, 100, 50, any, any, 640, 480, false, true},
      // From the far edges the frame ends there.
      {{"--geometry", "640x480-0-0"}, any, any, 1280, 1024, 640, 480, false, true},
      {{"--geometry", "400x300+10-20"}, 10, any, any, 1004, 400, 300, false, true},
      {{"--geometry", "+30+40", "--on-top"}, 30, 40, any, any, 0, 0, true, true},
      {{"--frameless", "--geometry", "320x240-0-0"}, 960, 784, 1280, 1024, 320, 240, false, false},
      // The desktop entry's small clock on top.
      {action_args("small"), any, any, any, any, 320, 240, true, false},
      // Without the options the usual window: framed, 90 % of the screen, centred.
      {{}, any, any, any, any, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    no_window_left();
    std::vector<std::string> argv{HV_HORAVANT};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child horavant(argv, server.env());
    const unsigned long window = server.horavant_window();
    ASSERT_NE(window, 0u);
    Edges e;
    const auto as_asked = [&] {
      e = edges(server, window);
      return e.framed == c.framed && (c.left == any || e.left == c.left) && (c.top == any || e.top == c.top) &&
             (c.right == any || e.right == c.right) && (c.bottom == any || e.bottom == c.bottom) &&
             (c.w == 0 || (e.w == c.w && e.h == c.h));
    };
    EXPECT_TRUE(wait_for(as_asked, 30)) << e.left << "," << e.top << " to " << e.right << "," << e.bottom << ", "
                                        << e.w << "x" << e.h << (e.framed ? " framed" : " frameless");
    if (c.w == 0) {
      EXPECT_EQ(e.w, 1152);
      EXPECT_EQ(e.h, 864);
    }
    EXPECT_EQ(prop(server, window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos, c.above);
    // The hints' flags, functions and decorations: with decorations (0x2) and none of them, no frame.
    unsigned flags = 0, functions = 0, decorations = 1;
    const std::string hints = prop(server, window, "_MOTIF_WM_HINTS");
    if (hints.find('=') != std::string::npos) {
      std::sscanf(hints.c_str() + hints.find('=') + 1, " %x, %x, %x", &flags, &functions, &decorations);
    }
    EXPECT_EQ((flags & 2) != 0 && decorations == 0, !c.framed) << hints;
  }
}

// Without a window manager the window itself is where it was asked to be.
TEST(DeskWindowAlone, GeometryPlacesTheWindowItself) {
  XServer server;
  HV_REQUIRE_X(server);
  Child horavant({HV_HORAVANT, "--clock", "--geometry", "640x480+100+50"}, server.env());
  const unsigned long window = server.horavant_window();
  ASSERT_NE(window, 0u);
  Edges e;
  EXPECT_TRUE(wait_for([&] { return (e = edges(server, window)).left == 100 && e.top == 50 && e.w == 640; }, 30))
      << e.left << "," << e.top << " " << e.w << "x" << e.h;
  // The picture fills it whole: 640 x 480 is the clock's own size.
  EXPECT_TRUE(wait_for([&] { return shows_clock(screenshot(server, window)); }, 30));
}

// The middle button drags a window without a frame; F11 still goes full screen and
// back to where the window was dragged.
TEST_F(DeskWindow, FramelessWindowDragsWithTheMiddleButtonAndGoesFullScreen) {
  Child horavant({HV_HORAVANT, "--clock", "--frameless", "--geometry", "320x240+100+50"}, server.env());
  const unsigned long window = server.horavant_window();
  ASSERT_NE(window, 0u);
  Edges e;
  ASSERT_TRUE(wait_for([&] { return (e = edges(server, window)).left == 100 && e.top == 50; }, 30));
  server.xdotool({"mousemove", "200", "100"});
  server.xdotool({"mousedown", "2"});
  for (const char* step : {"250", "300"}) server.xdotool({"mousemove", step, std::to_string(std::atoi(step) - 100)});
  const bool moved = wait_for([&] { return (e = edges(server, window)).left == 200 && e.top == 150; }, 30);
  server.xdotool({"mouseup", "2"});
  EXPECT_TRUE(moved) << e.left << "," << e.top;

  server.xdotool({"windowfocus", "--sync", std::to_string(window)});
  server.xdotool({"key", "F11"});
  Shot s;
  EXPECT_TRUE(wait_for([&] { return (s = screenshot(server, window)).w == 1280 && s.h == 1024 && shows_clock(s); }, 30))
      << s.w << "x" << s.h;
  EXPECT_NE(prop(server, window, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
  server.xdotool({"key", "F11"});
  EXPECT_TRUE(wait_for([&] { return (e = edges(server, window)).left == 200 && e.top == 150 && e.w == 320; }, 30))
      << e.left << "," << e.top << " " << e.w << "x" << e.h;
}

// The clock in another zone is the simulated clock of that zone, pixel for pixel:
// started with TZ, and with --tz over another TZ.
TEST(DeskTimeZone, TheWindowShowsTheZonesClockAsTheSimulationDoes) {
  // libfaketime's wrapped futex calls and the sanitizer runtime abort each other.
  if (HV_SANITIZE) GTEST_SKIP() << "faketime and the sanitizer runtime do not mix";
  if (!on_path("faketime")) {
    if (std::getenv("CI")) FAIL() << "faketime is missing: apt-get install faketime";
    GTEST_SKIP() << "faketime is missing: apt-get install faketime";
  }
  XServer server;
  HV_REQUIRE_X(server);
  // Ten seconds before midnight in Tokyo, 14:59:50 UTC: the date turns in the zone.
  TestDir dir;
  std::string script;
  constexpr int seconds = 120;
  for (int k = 0; k < seconds; ++k) script += std::to_string(k) + ".5 shot " + dir.file(std::to_string(k) + ".png") + "\n";
  std::ofstream(dir.file("s.hvs")) << script;
  const Finished sim = run({HV_SIM, "--clock", "--date", "--digital", "--tz", "Asia/Tokyo", "--start",
                            "2026-07-01 23:59:50", dir.file("s.hvs")},
                           {}, 120000);
  ASSERT_EQ(sim.status, 0) << sim.err;
  std::vector<std::vector<std::uint32_t>> zone_shots;
  for (int k = 0; k < seconds; ++k) {
    const DecodedPng png = read_png(dir.file(std::to_string(k) + ".png"), PNG_FORMAT_RGB);
    ASSERT_TRUE(png.ok && png.width == 640 && png.height == 480);
    std::vector<std::uint32_t> px(640 * 480);
    for (std::size_t i = 0; i < px.size(); ++i) {
      px[i] = static_cast<std::uint32_t>(png.pixels[3 * i]) << 16 | static_cast<std::uint32_t>(png.pixels[3 * i + 1]) << 8 |
              static_cast<std::uint32_t>(png.pixels[3 * i + 2]);
    }
    zone_shots.push_back(std::move(px));
  }
  struct Case {
    const char* tz;
    const char* fake_time;  // read in TZ
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"Asia/Tokyo", "@2026-07-01 23:59:50", {}},
      {"UTC", "@2026-07-01 14:59:50", {"--tz", "Asia/Tokyo"}},
      {"America/New_York", "@2026-07-01 10:59:50", {"--tz=Asia/Tokyo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ASSERT_TRUE(wait_for([&] { return server.xdotool({"search", "--name", "^Horavant$"}).empty(); }, 30));
    EnvChanges env = server.env();
    env.emplace_back("TZ", c.tz);
    env.emplace_back("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    std::vector<std::string> argv{"faketime", "-f", c.fake_time, HV_HORAVANT, "--clock", "--date", "--digital",
                                  "--geometry", "640x480+0+0"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child horavant(argv, env);
    const unsigned long window = server.horavant_window();
    ASSERT_NE(window, 0u);
    int second = -1;
    const auto as_simulated = [&] {
      const Shot s = screenshot(server, window);
      if (s.w != 640 || s.h != 480) return false;
      for (int k = 0; k < seconds; ++k) {
        if (s.rgb == zone_shots[static_cast<std::size_t>(k)]) second = k;
      }
      return second >= 0;
    };
    EXPECT_TRUE(wait_for(as_simulated, 60));
    // And past midnight there, with the zone's new date.
    EXPECT_TRUE(wait_for([&] { return as_simulated() && second >= 11; }, 60)) << second;
    // faketime waits for its child: the program ends by its window.
    server.close_window(window);
    EXPECT_EQ(horavant.wait(30000), 0);
  }
}

// A window of the test's own, as a screen saver makes one for the programs it starts.
class ForeignWindow {
 public:
  ForeignWindow(const XServer& x, int w, int h) : d_(XOpenDisplay(x.display().c_str())) {
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                             0, WhitePixel(d_, DefaultScreen(d_)));
    XMapWindow(d_, w_);
    XSync(d_, False);
  }
  ~ForeignWindow() {
    if (d_) XCloseDisplay(d_);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;
  unsigned long id() const { return w_; }
  void destroy() {
    XDestroyWindow(d_, w_);
    XSync(d_, False);
    w_ = 0;
  }
  void resize(int w, int h) {
    XResizeWindow(d_, w_, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(d_, False);
  }
  bool mapped() {
    XWindowAttributes a{};
    return w_ != 0 && XGetWindowAttributes(d_, w_, &a) != 0 && a.map_state == IsViewable;
  }

 private:
  Display* d_;
  Window w_ = 0;
};

// The clock in another program's window, letterboxed 4:3 in its whole size; the
// window's end, or SIGTERM, ends the program quietly, and the window is left as it was.
TEST(DeskScreenSaver, TheClockInAnotherProgramsWindowEndsQuietlyWithIt) {
  XServer server;
  HV_REQUIRE_X(server);
  struct Case {
    bool by_variable;  // --root and XSCREENSAVER_WINDOW, else --window-id
    bool destroyed;    // else SIGTERM
  };
  for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.by_variable ? "--root" : "--window-id") + (c.destroyed ? ", destroyed" : ", SIGTERM"));
    // The picture at its own size between bars, where its pixels are exact.
    ForeignWindow saver(server, 800, 480);
    ASSERT_NE(saver.id(), 0u);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", saver.id());
    EnvChanges env = server.env();
    std::vector<std::string> argv{HV_HORAVANT, "--date", "--digital"};
    if (c.by_variable) {
      env.emplace_back("XSCREENSAVER_WINDOW", id);
      argv.emplace_back("--root");
    } else {
      argv.insert(argv.end(), {"--window-id", id});
    }
    Child horavant(argv, env);
    Shot s;
    // Straight into the clock, no title screen; black bars left and right of 640 x 480.
    EXPECT_TRUE(wait_for([&] { return shows_clock(s = screenshot(server, saver.id())); }, 60))
        << horavant.err();
    ASSERT_EQ(s.w, 800);
    EXPECT_EQ(s.at(40, 240), 0u);
    EXPECT_EQ(s.at(760, 240), 0u);
    // No window of its own.
    EXPECT_EQ(server.xdotool({"search", "--name", "^Horavant$"}), "");
    // The window made larger: the clock fills its new height, between wider bars.
    saver.resize(1000, 480);
    EXPECT_TRUE(wait_for([&] { return (s = screenshot(server, saver.id())).w == 1000 && shows_clock(s); }, 60));
    EXPECT_EQ(s.at(120, 240), 0u);
    if (c.destroyed) {
      saver.destroy();
    } else {
      kill(horavant.pid(), SIGTERM);
    }
    EXPECT_EQ(horavant.wait(30000), 0);
    EXPECT_EQ(own_lines(horavant.err()), "");
    if (!c.destroyed) {
      EXPECT_TRUE(saver.mapped());
    }
  }
}

// What cannot be drawn into is said, with exit 2 where the command line is wrong.
TEST(DeskScreenSaver, NoWindowToDrawIntoIsSaid) {
  XServer server;
  HV_REQUIRE_X(server);
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> variable;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{HV_HORAVANT, "--root"}, std::nullopt, 2,
       "horavant: --root: XSCREENSAVER_WINDOW is not set (the screen saver sets it)\n"},
      {{HV_HORAVANT, "--root"}, "window", 2, "horavant: --root: bad window id 'window' in XSCREENSAVER_WINDOW\n"},
      {{HV_HORAVANT, "--monitor", "2"}, std::nullopt, 2, "horavant: bad monitor '2' (there is 1); see 'horavant --help'\n"},
      // No such window: said, where X would end the process at the first drawing.
      {{HV_HORAVANT, "--window-id", "0x1ffffff0"}, std::nullopt, 61,
       "Horavant: no window (there is no window 0x1ffffff0 to draw into)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EnvChanges env = server.env();
    env.emplace_back("XSCREENSAVER_WINDOW", c.variable);
    const Finished f = run(c.argv, env, 30000);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(own_lines(f.err), c.says);
  }
}

// Two monitors side by side, with and without a window manager: the window starts on
// the one asked for, and full screen covers that one.
TEST(DeskMonitors, TheWindowAndFullScreenOnTheSecondMonitor) {
  for (const bool manager : {true, false}) {
    SCOPED_TRACE(manager ? "openbox" : "no window manager");
    XServer server(ScreenSetup{1280, 1024, manager, 24, 2});
    HV_REQUIRE_X(server);
    struct Case {
      std::vector<std::string> args;
      int left, top, w, h;  // the window's outer corner and its own size; left -1: centred on the monitor
    };
    const Case cases[] = {
        {{"--monitor", "2", "--geometry", "640x480+100+50"}, 1280 + 100, 50, 640, 480},
        {{"--monitor", "2", "--geometry", "640x480-0+0", "--frameless"}, 2560 - 640, 0, 640, 480},
        {{"--monitor", "2"}, -1, 0, 1152, 864},
        {{"--monitor", "2", "--fullscreen"}, 1280, 0, 1280, 1024},
        {{"--monitor", "1", "--fullscreen"}, 0, 0, 1280, 1024},
    };
    for (const Case& c : cases) {
      std::string shown;
      for (const std::string& a : c.args) shown += a + " ";
      SCOPED_TRACE(shown);
      ASSERT_TRUE(wait_for([&] { return server.xdotool({"search", "--name", "^Horavant$"}).empty(); }, 30));
      std::vector<std::string> argv{HV_HORAVANT, "--clock"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      Child horavant(argv, server.env());
      const unsigned long window = server.horavant_window();
      ASSERT_NE(window, 0u) << horavant.err();
      Edges e;
      const auto placed = [&] {
        e = edges(server, window);
        const int inner_left = e.right - e.w - (e.framed ? 1 : 0);  // openbox's border is 1 pixel
        return e.w == c.w && e.h == c.h &&
               (c.left >= 0 ? e.left == c.left && e.top == c.top : inner_left + e.w / 2 >= 1280 + 640 - 2 &&
                                                                      inner_left + e.w / 2 <= 1280 + 640 + 2);
      };
      EXPECT_TRUE(wait_for(placed, 30)) << e.left << "," << e.top << " " << e.w << "x" << e.h;
      // Full screen: the window covers that monitor and shows the clock. (The dummy
      // driver's root window does not show what its windows hold: the window's own
      // picture, where it lies, is what the monitor shows.)
      if (c.w == 1280) {
        EXPECT_TRUE(wait_for([&] { return shows_clock(screenshot(server, window)); }, 30));
      }
    }
    const Finished three = run({HV_HORAVANT, "--monitor", "3"}, server.env(), 30000);
    EXPECT_EQ(three.status, 2);
    EXPECT_EQ(own_lines(three.err), "horavant: bad monitor '3' (there are 2); see 'horavant --help'\n");
  }
}

// One output of the two: its part of the compositor's picture.
Shot output_part(const Shot& whole, int index, int outputs) {
  Shot part;
  if (whole.w <= 0) return part;
  part.w = whole.w / outputs;
  part.h = whole.h;
  for (int y = 0; y < part.h; ++y) {
    const auto row = whole.rgb.begin() + y * whole.w + index * part.w;
    part.rgb.insert(part.rgb.end(), row, row + part.w);
  }
  return part;
}

// Two monitors side by side: full screen goes to the one asked for; one that is not
// there is refused, naming how many there are.
TEST(OnWaylandDesk, FullScreenOnTheSecondMonitor) {
  WaylandServer server(SeatSetup{}, 2);
  HV_REQUIRE_WAYLAND(server);
  Child horavant({HV_HORAVANT, "--clock", "--fullscreen", "--monitor", "2"}, server.env());
  Shot whole;
  EXPECT_TRUE(wait_for([&] { return shows_clock(output_part(whole = server.screenshot(), 1, 2)); }, 60));
  EXPECT_FALSE(shows_clock(output_part(whole, 0, 2)));
  const Finished three = run({HV_HORAVANT, "--monitor", "3"}, server.env(), 30000);
  EXPECT_EQ(three.status, 2);
  EXPECT_EQ(own_lines(three.err), "horavant: bad monitor '3' (there are 2); see 'horavant --help'\n");
}

}  // namespace
}  // namespace hv::test
