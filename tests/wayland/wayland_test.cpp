// The real program on a Wayland compositor without X: the picture it shows there,
// read back with grim, against the simulator's, and keys typed with wtype.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host/letterbox.hpp"
#include "png_read.hpp"
#include "temp_dir.hpp"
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

std::size_t pixel_index(int width, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// The screen pixels where the shot differs from the simulator's picture of the same moment.
int differences(const Shot& s, const DecodedPng& expected) {
  int n = 0;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const std::uint8_t* p = &expected.pixels[3 * pixel_index(expected.width, x, y)];
      n += at(s, expected.height, x, y) != (static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
    }
  return n;
}

class OnWayland : public ::testing::Test {
 protected:
  void SetUp() override { HV_REQUIRE_WAYLAND(server); }

  // Takes pictures of the output until the check holds or the time is up.
  template <typename Check>
  Shot wait_for_picture(Check check, double seconds) {
    Shot s;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      s = server.screenshot();
      if (s.w > 0 && check(s)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "the picture did not come in " << seconds << " s";
    return s;
  }

  // The simulator's title screen, where no time has passed.
  DecodedPng simulated_title() {
    std::ofstream(dir.file("title.hvs")) << "1 shot " << dir.file("title.png") << "\n";
    const Finished sim = run({HV_SIM, dir.file("title.hvs")}, {});
    EXPECT_EQ(sim.status, 0) << sim.err;
    return read_png(dir.file("title.png"), PNG_FORMAT_RGB);
  }

  // For the program: in the sanitizer build, SDL's Wayland driver and Mesa (loaded and
  // let go of at run time) leave memory that the leak checker cannot place. Leaks are
  // the leak test's business, under X.
  EnvChanges program_env() const {
    EnvChanges env = server.env();
    env.emplace_back("LSAN_OPTIONS", "detect_leaks=0");
    return env;
  }

  TestDir dir;
  WaylandServer server;
};

TEST_F(OnWayland, TheTitleScreenIsTheSimulatorsAndTheClockFollowsTheKeys) {
  const DecodedPng title = simulated_title();
  ASSERT_TRUE(title.ok);
  ASSERT_EQ(title.height, 350);
  Child horavant({HV_HORAVANT}, program_env());

  // Every screen pixel as the simulator draws it.
  const Shot s = wait_for_picture([&](const Shot& x) { return differences(x, title) == 0; }, 60);
  EXPECT_EQ(differences(s, title), 0) << horavant.err();

  // A key: the settings panel with its red status lines.
  server.type({"a"});
  wait_for_picture([&](const Shot& x) { return count(x, 350, 7, 24, 126, 360, 139) > 200; }, 60);
  EXPECT_GT(count(server.screenshot(), 350, 4, 24, 154, 340, 167), 300);

  // F1 and Enter: Programmstart, then the clock on the 640 x 480 screen: the rim at 12
  // and at 3 o'clock (the marker passing one of them is never on both), the 12 o'clock
  // stroke, the black around the dial.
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

// Where SDL can draw into no window (as on Wayland without the GPU path), the program
// says so and ends as without a display; it never leaves an empty window behind.
TEST_F(OnWayland, WithoutAWindowSurfaceTheProgramSaysSoAndEnds) {
  EnvChanges env = program_env();
  env.emplace_back("SDL_FRAMEBUFFER_ACCELERATION", "0");  // SDL's own switch, above the program's
  Child horavant({HV_HORAVANT}, env);
  EXPECT_EQ(horavant.wait(20000), 61);
  EXPECT_NE(horavant.err().find("Horavant: no window (no surface to draw into"), std::string::npos)
      << horavant.err();
  EXPECT_NE(horavant.out().find("Horavant Runtime Error  061"), std::string::npos) << horavant.out();
}

}  // namespace
}  // namespace hv::test
