// The real program on a Wayland compositor without X, beyond what the conformance
// table (Displays/Conformance.*/wayland) holds to horavant-sim's pictures: the clock
// itself, which runs on the real time, how the window is drawn, and the end where no
// window surface can be had.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/letterbox.hpp"
#include "wayland/wayland_server.hpp"

namespace hv::test {
namespace {

// The centre of a screen pixel in a shot of the whole output, which the window fills.
std::uint32_t at(const Shot& s, int screen_h, int x, int y) {
  const Rect a = place_picture(s.w, s.h, 640, screen_h).area;
  return s.at(a.x0 + (2 * x + 1) * a.width() / 1280, a.y0 + (2 * y + 1) * a.height() / (2 * screen_h));
}

// Output pixels of exactly that colour over a rectangle of screen pixels.
int count(const Shot& s, int screen_h, std::uint8_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += at(s, screen_h, x, y) == rgb(colour);
  return n;
}

class OnWayland : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_WAYLAND(server); }

  // Takes pictures of the output until the check holds or the time is up.
  template <typename Check>
  Shot wait_for_picture(Check check, double seconds) {
    Shot s;
    if (!wait_for(
            [&] {
              s = server.screenshot();
              return s.w > 0 && check(s);
            },
            seconds))
      ADD_FAILURE() << "the picture did not come in " << seconds << " s";
    return s;
  }

  WaylandServer server;
};

TEST_F(OnWayland, TheClockShowsItsDialAndItsMarkerSteps) {
  Child horavant({HV_HORAVANT}, server.env());
  // Keys once the window is there (sway gives it the keyboard as it shows it).
  ASSERT_TRUE(wait_for([&] { return server.has_window("Horavant"); }, 60)) << horavant.err();

  // A key, F1 and Enter: the settings with their red lines, Programmstart, then the
  // clock on the 640 x 480 screen: the rim at 12 and at 3 o'clock (the marker passing
  // one of them is never on both), the 12 o'clock stroke, the black around the dial.
  server.type({"a"});
  wait_for_picture([&](const Shot& x) { return count(x, 350, 7, 24, 126, 360, 139) > 200; }, 60);
  server.type({"-k", "F1"});
  wait_for_picture([&](const Shot& x) { return at(x, 350, 140, 50) == rgb(7); }, 60);
  server.type({"-k", "Return"});
  const Shot clock = wait_for_picture(
      [&](const Shot& x) {
        return at(x, 480, 300, 38) == rgb(8) && at(x, 480, 501, 239) == rgb(8) && at(x, 480, 0, 0) == rgb(0);
      },
      60);
  EXPECT_EQ(at(clock, 480, 300, 60), rgb(7));
  // The red marker steps round the rim.
  wait_for_picture([&](const Shot& x) { return count(x, 480, 4, 90, 30, 510, 450) > 20; }, 30);

  kill(horavant.pid(), SIGTERM);
  EXPECT_EQ(horavant.wait(10000), 143) << horavant.err();
}

// The program under a limit on the size of the files it makes: no shared-memory
// buffer of the window's size can be made then (nor by Mesa, which SDL's surface
// needs: its renderer must be off too).
std::vector<std::string> without_large_files(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 1000; trap '' XFSZ; exec \"$@\"", "sh", HV_HORAVANT};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Threads of the process named by Mesa's software renderer.
int gpu_threads(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    n += name.rfind("llvmpipe", 0) == 0;
  }
  return n;
}

// Where neither buffers of our own nor SDL can draw into the window, the program says
// so and ends as without a display; it never leaves an empty window behind.
TEST_F(OnWayland, WithoutAWindowSurfaceTheProgramSaysSoAndEnds) {
  EnvChanges env = server.env();
  env.emplace_back("SDL_FRAMEBUFFER_ACCELERATION", "0");  // SDL's own switch, above the program's
  Child horavant(without_large_files({}), env);
  EXPECT_EQ(horavant.wait(20000), 61);
  EXPECT_NE(horavant.err().find("Horavant: no window (no surface to draw into"), std::string::npos)
      << horavant.err();
  EXPECT_NE(horavant.out().find("Horavant Runtime Error  061"), std::string::npos) << horavant.out();
}

// A compositor that ends under the program (the session ending, a crash) is a display
// lost, as an X server that ends is: its own line and exit code 74, not an end as
// if the user had closed the window.
TEST(OnWaylandEnd, ACompositorThatGoesAwayIsADisplayLost) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{HV_HORAVANT}, std::vector<std::string>{HV_HORAVANT, "--clock"}}) {
    SCOPED_TRACE(argv.size() == 1 ? "the title" : "the clock");
    WaylandServer compositor;
    HV_REQUIRE_WAYLAND(compositor);
    Child horavant(argv, compositor.env());
    ASSERT_TRUE(wait_for([&] { return compositor.has_window("Horavant"); }, 60)) << horavant.err();
    compositor.stop();
    EXPECT_EQ(horavant.wait(20000), 74) << horavant.err();
    EXPECT_NE(horavant.err().find("Horavant: lost the display wayland-"), std::string::npos) << horavant.err();
  }
}

// SDL's Wayland driver crashed on a keyboard that came to a seat that had none at the
// start (an on-screen or remote keyboard, as wtype is). The program starts on XWayland
// there instead, saying why, and the keyboard that comes later types; without XWayland
// it starts on Wayland and says what may come.
TEST(OnWaylandSeat, AKeyboardThatComesLaterTypesOnXWayland) {
  struct Case {
    bool xwayland;
    std::optional<std::string> driver;  // SDL_VIDEODRIVER
    std::string says, shell;
  };
  const Case cases[] = {
      {true, "wayland",
       "Horavant: the Wayland seat has no keyboard, and SDL's Wayland driver would crash on one that comes later; "
       "using XWayland (DISPLAY={X})\n",
       "xwayland"},
      {false, std::nullopt,
       "Horavant: the Wayland seat has no keyboard, and SDL's Wayland driver may crash on one that comes later; "
       "there is no XWayland (DISPLAY) to use instead\n",
       "xdg_shell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    WaylandServer server(SeatSetup{false, c.xwayland});
    HV_REQUIRE_WAYLAND(server);
    EnvChanges env = server.env();
    env.emplace_back("SDL_VIDEODRIVER", c.driver);
    std::vector<std::string> argv{HV_HORAVANT};
    std::string says = c.says;
    // XWayland takes clients of sway's own user only: as root the program runs as nobody.
    const TestDir home;
    if (c.xwayland) {
      const std::string x = server.x_display();
      ASSERT_FALSE(x.empty()) << "XWayland did not start (apt-get install xwayland)";
      says.replace(says.find("{X}"), 3, x);
      env.emplace_back("DISPLAY", x);
      env.emplace_back("HOME", home.path().string());
      if (geteuid() == 0) {
        const passwd* pw = getpwnam("nobody");
        ASSERT_NE(pw, nullptr);
        ASSERT_EQ(chown(home.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
        argv = {"setpriv", "--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
                "--clear-groups", "--", home.file("horavant")};
        std::filesystem::copy_file(HV_HORAVANT, home.file("horavant"));
      }
    }
    Child horavant(argv, env);
    ASSERT_TRUE(wait_for([&] { return server.has_window("Horavant"); }, 60)) << horavant.err();
    EXPECT_EQ(server.shell_of("Horavant"), c.shell);
    if (c.xwayland) {
      // The title once drawn: a picture that stands over two looks.
      Shot last;
      ASSERT_TRUE(wait_for([&] {
        const Shot x = server.screenshot();
        const bool stands = x.w > 0 && x.rgb == last.rgb &&
                            std::any_of(x.rgb.begin(), x.rgb.end(), [](std::uint32_t p) { return p != 0; });
        last = x;
        return stands;
      }, 60));
      // Then a keyboard comes and stays, typing a key every two seconds: the key at the
      // title starts the curtain, and the settings' red lines show (the program takes no
      // letter key in the curtain or the settings panel). XWayland loses the press of a
      // keyboard that types the moment it comes, so the keyboard waits before each key.
      std::vector<std::string> keys{"wtype"};
      for (int i = 0; i < 45; ++i) keys.insert(keys.end(), {"-s", "2000", "a"});
      const Child keyboard(keys, server.env());
      EXPECT_TRUE(wait_for([&] {
        const Shot x = server.screenshot();
        return x.w > 0 && count(x, 350, 7, 24, 126, 360, 139) > 200;
      }, 90)) << horavant.err();
    }
    kill(horavant.pid(), SIGTERM);
    EXPECT_EQ(horavant.wait(10000), 143) << horavant.err();
    EXPECT_EQ(own_lines(horavant.err()), says);
  }
}

// Whether the process has a library of that name mapped.
bool maps(pid_t pid, const std::string& library) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(library) != std::string::npos) return true;
  }
  return false;
}

// The window is drawn through shared memory without the GPU, also where SDL could not
// draw, and by SDL's GPU surface where that is asked for; the clock's picture is the
// same either way. SDL loads EGL (and Mesa with it) only for its own surface, or where
// the stand-in Vulkan loader that keeps it from doing so is missing beside the program.
TEST_F(OnWayland, TheClockIsDrawnWithoutTheGpuElseBySdl) {
  struct Case {
    const char* what;
    const char* sdl_acceleration;  // SDL's switch, nullptr: as it comes
    bool alone;  // the program copied to a folder of its own, without the stand-in
    bool gpu;  // Mesa's renderer draws it
    bool egl;  // SDL loaded EGL
  };
  const TestDir apart;
  std::filesystem::copy_file(HV_HORAVANT, apart.file("horavant"));
  for (const Case& c : {Case{"our buffers", nullptr, false, false, false},
                        Case{"our buffers, where SDL could not draw", "0", false, false, false},
                        Case{"SDL's surface, asked for", "1", false, true, true},
                        Case{"our buffers, no stand-in for Vulkan", nullptr, true, false, true}}) {
    SCOPED_TRACE(c.what);
    EnvChanges env = server.env();
    env.emplace_back("MESA_SHADER_CACHE_DISABLE", "true");
    if (c.sdl_acceleration != nullptr) env.emplace_back("SDL_FRAMEBUFFER_ACCELERATION", c.sdl_acceleration);
    Child horavant({c.alone ? apart.file("horavant") : std::string(HV_HORAVANT), "--clock"}, env);
    wait_for_picture(
        [&](const Shot& x) {
          return at(x, 480, 300, 38) == rgb(8) && at(x, 480, 501, 239) == rgb(8) && at(x, 480, 0, 0) == rgb(0);
        },
        60);
    EXPECT_EQ(gpu_threads(horavant.pid()) > 0, c.gpu);
    EXPECT_EQ(maps(horavant.pid(), "libEGL"), c.egl);
    EXPECT_EQ(maps(horavant.pid(), "libLLVM"), c.egl);
    kill(horavant.pid(), SIGTERM);
    EXPECT_EQ(horavant.wait(10000), 143) << horavant.err();
  }
}

}  // namespace
}  // namespace hv::test
