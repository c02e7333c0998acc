// The real program on a desktop that works against it: a session bus that never
// answers, a window destroyed by another program, X screens of every depth.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "host/letterbox.hpp"
#include "sdl/traced_run.hpp"
#include "sdl/x_server.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

// A Unix socket that takes every connection and never says a word, as a frozen bus does.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) {
      ADD_FAILURE() << "cannot listen on " << path;
      return;
    }
    thread_ = std::thread([this] {
      std::vector<int> taken;
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) == 1) taken.push_back(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
      }
      for (const int c : taken) close(c);
    });
  }
  ~SilentSocket() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SdlDesktop, ABusThatNeverAnswersDoesNotHoldUpTheStart) {
  HV_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  XServer server;
  HV_REQUIRE_X(server);
  const TestDir dir;
  const std::string silent = "unix:path=" + dir.file("silent_bus"), none = "unix:path=" + dir.file("no_bus");
  const SilentSocket bus(dir.file("silent_bus"));
  // A bus that answers: SDL goes on to the system bus only after the session bus.
  Child daemon(
      {"dbus-daemon", "--session", "--nofork", "--print-address", "--address=unix:path=" + dir.file("real_bus")}, {});
  const std::optional<std::string> real = daemon.line(10000);
  ASSERT_TRUE(real.has_value()) << daemon.err();
  struct Case {
    std::string session, system;
    const char* said;  // the one line, or nullptr
  };
  for (const Case& c : {Case{silent, none, "Horavant: the D-Bus session bus does not answer; running without it"},
                        Case{*real, silent, "Horavant: the D-Bus system bus does not answer; running without it"},
                        Case{none, none, nullptr}, Case{*real, none, nullptr}}) {
    SCOPED_TRACE(c.session + " " + c.system);
    EnvChanges env = server.env();
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", c.session);
    env.emplace_back("DBUS_SYSTEM_BUS_ADDRESS", c.system);
    Child horavant({HV_HORAVANT}, env);
    EXPECT_NE(server.horavant_window(), 0u) << "no window";
    kill(horavant.pid(), SIGTERM);
    EXPECT_EQ(horavant.wait(5000), 143);
    const std::string err = own_lines(horavant.err());
    if (c.said) {
      EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
      EXPECT_EQ(lines(err), 1u) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// Takes screenshots of the window until one shows something other than black.
bool picture_shown(const XServer& x, unsigned long window) {
  return wait_for(
      [&] {
        const Shot s = screenshot(x, window);
        return std::any_of(s.rgb.begin(), s.rgb.end(), [](std::uint32_t p) { return p != 0; });
      },
      30);
}

TEST(SdlDesktop, AWindowDestroyedByAnotherProgramEndsWithTheProgramsOwnLine) {
  struct Case {
    bool window_manager;
    std::vector<std::string> argv;
  };
  // Waiting for a key on the title screen, and drawing the clock every second; on a
  // bare X server and under a window manager, where SDL waits for its answers.
  for (const Case& c : {Case{false, {HV_HORAVANT}}, Case{false, {HV_HORAVANT, "--clock"}},
                        Case{true, {HV_HORAVANT}}, Case{true, {HV_HORAVANT, "--clock"}}}) {
    SCOPED_TRACE(c.argv.back() + (c.window_manager ? " under a window manager" : ""));
    XServer server({1280, 1024, c.window_manager});
    HV_REQUIRE_X(server);
    Child horavant(c.argv, server.env());
    const unsigned long window = server.horavant_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(picture_shown(server, window));
    server.tool({"xdotool", "windowclose", std::to_string(window)});
    EXPECT_EQ(horavant.wait(10000), 74);
    const std::string err = own_lines(horavant.err());
    EXPECT_EQ(err, "Horavant: the window was destroyed by another program\n");
    EXPECT_EQ(horavant.out(), "");
  }
}

// The palette colour nearest to a shot's pixel: a screen of 15 or 16 bits holds
// each colour a little off.
int nearest_colour(std::uint32_t pixel) {
  int best = -1;
  long best_distance = 0;
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t want = rgb(static_cast<std::uint8_t>(c));
    long d = 0;
    for (const int shift : {16, 8, 0}) {
      const long diff = static_cast<long>((pixel >> shift) & 0xFF) - static_cast<long>((want >> shift) & 0xFF);
      d += diff * diff;
    }
    if (best < 0 || d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

TEST(SdlDesktop, TheTitleShowsOnEveryDepthOrSaysWhyNot) {
  struct Case {
    int depth;
    bool shown;  // else: no visual that SDL can draw on, said in one line
  };
  for (const Case c : {Case{8, false}, Case{15, true}, Case{16, true}, Case{24, true}, Case{30, true}}) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    XServer server({1024, 768, false, c.depth});
    HV_REQUIRE_X(server);
    Child horavant({HV_HORAVANT}, server.env());
    if (!c.shown) {
      EXPECT_EQ(horavant.wait(20000), 61);
      EXPECT_EQ(horavant.out(), "Horavant Runtime Error  061\n");
      const std::string err = own_lines(horavant.err());
      EXPECT_EQ(lines(err), 1u) << err;
      EXPECT_NE(err.find("has depth 8 and no visual SDL can draw a window on"), std::string::npos) << err;
      continue;
    }
    const unsigned long window = server.horavant_window();
    ASSERT_NE(window, 0u);
    // The small clock's red face on the panel's dark grey, at the centre of screen pixels.
    const auto at = [](const Shot& s, int x, int y) {
      const Rect a = place_picture(s.w, s.h, 640, 350).area;
      return nearest_colour(s.at(a.x0 + (2 * x + 1) * a.width() / 1280, a.y0 + (2 * y + 1) * a.height() / 700));
    };
    Shot s;
    const bool title = wait_for(
        [&] {
          s = screenshot(server, window);
          return s.w > 0 && at(s, 245, 185) == 4 && at(s, 100, 100) == 8;
        },
        30);
    EXPECT_TRUE(title) << "shot " << s.w << " x " << s.h;
    kill(horavant.pid(), SIGTERM);
    EXPECT_EQ(horavant.wait(5000), 143);
    EXPECT_EQ(own_lines(horavant.err()), "");
  }
}

// How many pictures the program has presented, by its trace.
int presents(const std::string& trace) {
  std::ifstream in(trace);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind("present ", 0) == 0 ? 1 : 0;
  return n;
}

// The clock's updates of each second go to the X server their own way; what they
// leave on the screen must be what SDL shows of the same surface as a whole.
TEST(SdlDesktop, TheClocksSmallUpdatesShowWhatAWholeUpdateShowsOnEveryDepth) {
  for (const int depth : {15, 16, 24, 30}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    XServer server({1024, 768, false, depth});
    HV_REQUIRE_X(server);
    const TracedRun traced(server.env());
    const std::string& trace = traced.trace;
    Child horavant({HV_HORAVANT, "--clock"}, traced.env);
    const unsigned long window = server.horavant_window();
    ASSERT_NE(window, 0u);
    // After the first picture, each second presents only what changed.
    ASSERT_TRUE(wait_for([&] { return presents(trace) >= 3; }, 30));
    Shot small, whole;
    int shown = 0;
    const auto magenta = [](std::uint32_t p) { return p == 0xFF00FF; };
    // A shot between two presents, and one of the same picture shown whole.
    const bool compared = wait_for(
        [&] {
          shown = presents(trace);
          small = screenshot(server, window);
          if (small.w == 0 || screenshot(server, window).rgb != small.rgb) return false;
          if (!server.paint_over_and_expose(window)) return false;
          if (!wait_for([&] {
                whole = screenshot(server, window);
                return whole.w > 0 && std::none_of(whole.rgb.begin(), whole.rgb.end(), magenta);
              }, 30)) {
            return false;
          }
          return presents(trace) == shown;
        },
        60);
    ASSERT_TRUE(compared) << "no picture held still for a second";
    ASSERT_EQ(small.w, whole.w);
    ASSERT_EQ(small.h, whole.h);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < small.rgb.size(); ++i) differ += small.rgb[i] != whole.rgb[i] ? 1u : 0u;
    EXPECT_EQ(differ, 0u) << "of " << small.rgb.size() << " pixels after " << shown << " presents";
    kill(horavant.pid(), SIGTERM);
    EXPECT_EQ(horavant.wait(5000), 143);
    EXPECT_EQ(own_lines(horavant.err()), "");
  }
}

}  // namespace
}  // namespace hv::test
