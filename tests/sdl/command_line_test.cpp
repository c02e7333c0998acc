// The real program started with a command line: without a display for --help,
// --version and wrong arguments, and in a real X server for the clock and full screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "host/letterbox.hpp"
#include "seam/framebuffer.hpp"
#include "sdl/x_server.hpp"

namespace hv::test {
namespace {

const EnvChanges no_display{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                            {"SDL_VIDEODRIVER", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}};

TEST(HoravantCommandLine, HelpAndVersionNeedNoDisplay) {
  const Finished help = run({HV_HORAVANT, "--help"}, no_display, 10000);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: horavant [OPTION]...\n", 0), 0u) << help.out;
  for (const char* name : {"--clock", "--date", "--digital", "--tick", "--chime", "--fullscreen", "--tz", "--geometry",
                           "--on-top", "--frameless", "--monitor", "--window-id", "--root", "TZ", "--help",
                           "--version"}) {
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  }
  const Finished version = run({HV_HORAVANT, "--version"}, no_display, 10000);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("Horavant ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

// Standard output that takes nothing: the failed write is said, and the exit is 1.
TEST(HoravantCommandLine, AFailedWriteOfHelpOrVersionIsExitCodeOne) {
  for (const char* option : {"--help", "--version"}) {
    const Finished f = run({"/bin/sh", "-c", std::string("exec \"$0\" ") + option + " >/dev/full", HV_HORAVANT},
                           no_display, 10000);
    EXPECT_EQ(f.status, 1) << option;
    EXPECT_EQ(f.err, std::string("horavant: cannot write the ") + (option[2] == 'h' ? "help" : "version") +
                         ": No space left on device\n");
  }
}

// Refused before anything opens: without a display the program would otherwise stop
// with run-time error 61.
TEST(HoravantCommandLine, AWrongArgumentIsOneLineAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> argv;
    const char* message;
  };
  const Case cases[] = {
      {{HV_HORAVANT, "--bogus"}, "horavant: unknown option '--bogus'; see 'horavant --help'\n"},
      {{HV_HORAVANT, "--clock", "--date", "later"}, "horavant: unexpected argument 'later'; see 'horavant --help'\n"},
      {{HV_HORAVANT, "--help", "-v"}, "horavant: unknown option '-v'; see 'horavant --help'\n"},
      // A zone the C library would take for UTC without a word.
      {{HV_HORAVANT, "--clock", "--tz", "Mars/Olympus"},
       "horavant: unknown time zone 'Mars/Olympus' (no such zone in /usr/share/zoneinfo); see 'horavant --help'\n"},
      {{HV_HORAVANT, "--tz=Europe"},
       "horavant: unknown time zone 'Europe' (a folder of zones, not a zone); see 'horavant --help'\n"},
      {{HV_HORAVANT, "--geometry", "640x480+"},
       "horavant: bad geometry '640x480+' (WxH+X+Y, WxH or +X+Y, such as 640x480+20+20); see 'horavant --help'\n"},
      {{HV_HORAVANT, "--monitor", "0"}, "horavant: bad monitor '0' (1 is the first); see 'horavant --help'\n"},
      {{HV_HORAVANT, "--window-id"}, "horavant: --window-id needs a value; see 'horavant --help'\n"},
  };
  for (const Case& c : cases) {
    const Finished f = run(c.argv, no_display, 10000);
    EXPECT_EQ(f.status, 2) << c.message;
    EXPECT_EQ(f.err, c.message);
    EXPECT_EQ(f.out, "");
  }
}

class CommandLineWindow : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_X(server); }

  // The colour at the centre of a screen pixel of the 640 x 480 clock.
  static std::uint32_t at(const Shot& s, int x, int y) {
    const Rect a = place_picture(s.w, s.h, 640, 480).area;
    return s.at(a.x0 + (2 * x + 1) * a.width() / 1280, a.y0 + (2 * y + 1) * a.height() / 960);
  }
  // Window pixels of the colour over a rectangle of clock pixels.
  static int count(const Shot& s, std::uint8_t colour, int x0, int y0, int x1, int y1) {
    const Rect a = place_picture(s.w, s.h, 640, 480).area;
    int n = 0;
    for (int wy = a.y0 + y0 * a.height() / 480; wy < a.y0 + (y1 + 1) * a.height() / 480; ++wy)
      for (int wx = a.x0 + x0 * a.width() / 640; wx < a.x0 + (x1 + 1) * a.width() / 640; ++wx)
        n += s.at(wx, wy) == rgb(colour) ? 1 : 0;
    return n;
  }
  // The dial's 12 o'clock stroke on black, the date on row 20 and the time on row 22.
  static bool clock_with_date_and_time(const Shot& s) {
    return s.w > 0 && at(s, 300, 60) == rgb(7) && at(s, 0, 0) == rgb(0) && count(s, 8, 264, 304, 343, 319) > 100 &&
           count(s, 8, 272, 336, 335, 351) > 100;
  }
  // The title screen and the menu phase are dark grey all over.
  static bool menu_phase(const Shot& s) { return s.w > 0 && at(s, 100, 100) == rgb(8) && at(s, 600, 400) == rgb(8); }

  // Screenshots until the clock with its date and time shows, and then for that many
  // seconds more: how many showed the menu phase, and whether the clock was the last.
  std::pair<int, bool> watch(unsigned long window, double then_seconds) {
    int grey = 0;
    Shot s;
    const auto shot = [&] {
      s = screenshot(server, window);
      grey += menu_phase(s) ? 1 : 0;
      return clock_with_date_and_time(s);
    };
    const bool clock = wait_for(shot, 60);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(then_seconds);
    while (std::chrono::steady_clock::now() < end) shot();
    return {grey, clock && wait_for(shot, 60)};
  }

  // Twice 640 x 480, so that the checks meet whole pixels rather than blended edges
  // (the default window is 90 % of the desktop, not a whole multiple).
  void twice_640x480(unsigned long window) {
    server.xdotool({"windowmove", std::to_string(window), "0", "0"});
    server.xdotool({"windowsize", std::to_string(window), "1280", "960"});
  }

  std::string prop(unsigned long window, const char* name) {
    return server.tool({"xprop", "-id", std::to_string(window), name});
  }

  XServer server;
};

TEST_F(CommandLineWindow, ClockStartsAtTheClockAndAKeyBringsItBackThere) {
  Child horavant({HV_HORAVANT, "--clock", "--date", "--digital"}, server.env());
  const unsigned long window = server.horavant_window();
  ASSERT_NE(window, 0u);
  twice_640x480(window);
  auto [grey, clock] = watch(window, 0);
  EXPECT_EQ(grey, 0);
  EXPECT_TRUE(clock);

  server.xdotool({"windowfocus", "--sync", std::to_string(window)});
  server.xdotool({"key", "x"});
  // The restart draws the clock again at once; three seconds for a wrong title to show.
  std::tie(grey, clock) = watch(window, 3);
  EXPECT_EQ(grey, 0);
  EXPECT_TRUE(clock);
  // How the program ends is the window tests' matter; this one is simply stopped.
}

// Full screen needs a window manager to carry it out; openbox is one.
TEST_F(CommandLineWindow, FullScreenStartsInFullScreen) {
  HV_REQUIRE_TOOL("openbox", "openbox");
  Child wm({"openbox"}, server.env());
  ASSERT_TRUE(wait_for(
      [&] { return server.tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; },
      30))
      << "openbox did not start";
  // Without the option the window is the usual one, smaller than the screen.
  for (const bool full_screen : {true, false}) {
    SCOPED_TRACE(full_screen ? "--fullscreen" : "no --fullscreen");
    // The first run's window has gone with its program.
    ASSERT_TRUE(wait_for([&] { return server.xdotool({"search", "--name", "^Horavant$"}).empty(); }, 30));
    std::vector<std::string> argv{HV_HORAVANT, "--clock", "--date", "--digital"};
    if (full_screen) argv.emplace_back("--fullscreen");
    Child horavant(argv, server.env());
    const unsigned long window = server.horavant_window();
    ASSERT_NE(window, 0u);
    if (!full_screen) twice_640x480(window);
    const auto whole_screen = [](const Shot& x) { return x.w == 1280 && x.h == 1024; };
    Shot s;
    wait_for([&] { return whole_screen(s = screenshot(server, window)) == full_screen && clock_with_date_and_time(s); },
             60);
    EXPECT_EQ(whole_screen(s), full_screen) << s.w << "x" << s.h;
    EXPECT_TRUE(clock_with_date_and_time(s));
    EXPECT_EQ(prop(window, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos, full_screen);
  }
}

}  // namespace
}  // namespace hv::test
