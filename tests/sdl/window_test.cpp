// The real window under a private X server: the picture, keys typed with xdotool,
// mouse clicks, resizing, closing and signals.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "host/letterbox.hpp"
#include "seam/framebuffer.hpp"
#include "sdl/x_server.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

class XWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<XServer>(); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override { HV_REQUIRE_X(*server); }

  static std::unique_ptr<XServer> server;

  std::string xdotool(const std::vector<std::string>& args) const { return server->xdotool(args); }
  // Starts the window program (behind the command as, if any) and types dead keys.
  void expect_dead_keys_compose(const std::vector<std::string>& as, const EnvChanges& more,
                                const std::string& probe_path = HV_SDL_PROBE) const;
  // Presses and releases a button at a window position; the probe reports each change.
  void click(Child& probe, unsigned long win, int x, int y, int button, const std::string& at) const {
    xdotool({"mousemove", "--window", std::to_string(win), std::to_string(x), std::to_string(y), "mousedown",
             std::to_string(button)});
    EXPECT_EQ(probe.line(5000), "mouse " + at + " " + std::to_string(button == 3 ? 2 : 1));
    xdotool({"mouseup", std::to_string(button)});
    EXPECT_EQ(probe.line(5000), "mouse " + at + " 0");
  }
};
std::unique_ptr<XServer> XWindowTest::server;

// The window pixel at the centre of a screen pixel.
Point window_point(const Placement& p, int screen_h, int sx, int sy) {
  return Point{p.area.x0 + (2 * sx + 1) * p.area.width() / (2 * 640), p.area.y0 + (2 * sy + 1) * p.area.height() / (2 * screen_h)};
}

// Polls screenshots until the check holds (the host redraws after the server's
// events); the first that passes, or the last one taken.
template <typename Check>
Shot shot_when(const XServer& x, unsigned long w, Check check) {
  Shot s;
  wait_for([&] { return (s = screenshot(x, w)).w > 0 && check(s); }, 30);
  return s;
}

TEST_F(XWindowTest, PictureKeysAndMouseInBothModes) {
  Child probe({HV_SDL_PROBE, "window"}, server->env());
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server->horavant_window();
  ASSERT_NE(win, 0u);

  // At twice 640 x 480 (the default size has its own test), every screen pixel of
  // the 480-line screen is a 2 x 2 block further down.
  xdotool({"windowmove", std::to_string(win), "0", "0"});
  xdotool({"windowsize", std::to_string(win), "1280", "960"});
  Shot s = shot_when(*server, win, [](const Shot& sh) {
    return sh.w == 1280 && sh.h == 960 && sh.at(2, 2) == 0x555555u && sh.at(1278, 958) == 0xFFFF55u;
  });
  ASSERT_EQ(s.w, 1280);
  ASSERT_EQ(s.h, 960);
  {
    const Placement p = place_picture(1280, 960, 640, 350);
    struct Case {
      int x, y;
      std::uint8_t colour;
    };
    for (const Case c : {Case{120, 120, 4}, Case{100, 100, 4}, Case{139, 139, 4}, Case{620, 330, 14},
                         Case{639, 349, 14}, Case{50, 50, 8}, Case{0, 0, 8}, Case{99, 120, 8}, Case{140, 120, 8}}) {
      const Point w = window_point(p, 350, c.x, c.y);
      EXPECT_EQ(s.at(w.x, w.y), rgb(c.colour)) << "screen " << c.x << "," << c.y;
    }
  }

  xdotool({"windowfocus", "--sync", std::to_string(win)});
  xdotool({"key", "--delay", "30", "a", "adiaeresis", "F1", "Left", "Return", "Escape", "Delete", "shift+a", "z"});
  // ä is typed by its keysym, on a spare key code that names no physical key.
  for (const char* want : {"key 97 30 61", "key 132 0 84", "key 0 59 003b", "key 0 75 004b", "key 13 28 0d",
                           "key 27 1 1b", "key 0 83 0053", "key 65 30 41", "key 122 44 7a"}) {
    EXPECT_EQ(probe.line(5000), want);
  }
  click(probe, win, 641, 481, 1, "320 175");

  xdotool({"key", "n"});
  EXPECT_EQ(probe.line(5000), "key 110 49 6e");
  ASSERT_EQ(probe.line(5000), "ready 480");
  // A whole multiple: every screen pixel is a 2 x 2 block of its colour.
  s = shot_when(*server, win, [](const Shot& sh) { return sh.w == 1280 && sh.at(0, 0) == rgb(1); });
  ASSERT_EQ(s.w, 1280);
  for (int y = 478; y <= 483; ++y)
    for (int x = 638; x <= 643; ++x) {
      const bool white = x / 2 == 320 && y / 2 == 240;
      EXPECT_EQ(s.at(x, y), white ? rgb(15) : rgb(1)) << x << "," << y;
    }
  EXPECT_EQ(s.at(440, 440), rgb(2));
  EXPECT_EQ(s.at(479, 479), rgb(2));
  EXPECT_EQ(s.at(480, 479), rgb(1));
  click(probe, win, 641, 481, 3, "320 240");

  // A wider window: black bars left and right, the picture 800 x 600 in the middle.
  xdotool({"windowsize", std::to_string(win), "1000", "600"});
  s = shot_when(*server, win, [](const Shot& sh) { return sh.w == 1000 && sh.h == 600 && sh.at(50, 300) == 0; });
  ASSERT_EQ(s.w, 1000);
  {
    const Placement p = place_picture(1000, 600, 640, 480);
    EXPECT_EQ(s.at(50, 300), 0u);
    EXPECT_EQ(s.at(950, 300), 0u);
    EXPECT_EQ(s.at(p.area.x0, 300), rgb(1));
    EXPECT_EQ(s.at(p.area.x1, 300), rgb(1));
    const Point green = window_point(p, 480, 220, 220);
    EXPECT_EQ(s.at(green.x, green.y), rgb(2));
  }
  click(probe, win, 500, 300, 1, "320 240");

  // Host keys never reach the queue: full screen on and off again. (Without a window
  // manager the window itself cannot change, so this comes last.)
  xdotool({"key", "--delay", "30", "alt+Return", "F11", "F11", "alt+Return", "b"});
  EXPECT_EQ(probe.line(5000), "key 98 48 62");
  xdotool({"key", "q"});
  EXPECT_EQ(probe.line(5000), "key 113 16 71");
  EXPECT_EQ(probe.wait(5000), 0) << probe.err();
}

// Dead keys compose as the desktop composes them, by the locale's table: the letter
// with the scan code of the key that ended it. A key that makes no pair with the dead
// key is swallowed with it; the space types the accent itself.
void XWindowTest::expect_dead_keys_compose(const std::vector<std::string>& as, const EnvChanges& more,
                                           const std::string& probe_path) const {
  EnvChanges env = server->env();
  env.emplace_back("LC_ALL", "C.UTF-8");  // the table comes with the locale
  env.insert(env.end(), more.begin(), more.end());
  std::vector<std::string> argv = as;
  argv.insert(argv.end(), {probe_path, "window"});
  Child probe(argv, env);
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server->horavant_window();
  ASSERT_NE(win, 0u);
  xdotool({"windowfocus", "--sync", std::to_string(win)});
  struct Case {
    std::vector<std::string> keys;
    const char* want;
  };
  const Case cases[] = {
      {{"dead_circumflex", "a"}, "key 131 30 83"},
      {{"dead_acute", "e"}, "key 130 18 82"},
      {{"dead_diaeresis", "u"}, "key 129 22 81"},
      {{"dead_circumflex", "x", "dead_circumflex", "space"}, "key 94 57 5e"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    xdotool(args);
    EXPECT_EQ(probe.line(5000), std::string(c.want)) << c.keys[0] << " " << c.keys[1];
  }
  xdotool({"key", "q"});
  EXPECT_EQ(probe.line(5000), "key 113 16 71");
  EXPECT_EQ(probe.wait(5000), 0) << probe.err();
}

TEST_F(XWindowTest, DeadKeysTypeTheComposedLetter) { expect_dead_keys_compose({}, {}); }

// Runs the probe as an ordinary user with a home of the test's own: libX11 keeps no
// compiled table for root, so as root it runs as nobody.
struct OrdinaryUser {
  std::vector<std::string> as;
  std::string probe = HV_SDL_PROBE;
  EnvChanges env;
  std::string skip;  // why it cannot be had
};
OrdinaryUser ordinary_user(const TestDir& home) {
  OrdinaryUser u;
  u.env = {{"HOME", home.path().string()}, {"XDG_CACHE_HOME", std::nullopt}, {"XCOMPOSECACHE", std::nullopt}};
  if (geteuid() != 0) return u;
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr) {
    u.skip = "no user nobody to run as";
    return u;
  }
  EXPECT_EQ(chown(home.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
  u.as = {"setpriv", "--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
          "--clear-groups", "--"};
  // The build may lie where nobody can look: the probe and the leak checker's list go along.
  u.probe = home.file("probe");
  std::filesystem::copy_file(HV_SDL_PROBE, u.probe);
  if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
    std::string options = lsan;
    const std::size_t at = options.find("suppressions=");
    if (at != std::string::npos) {
      const std::size_t from = at + 13, to = std::min(options.find(':', from), options.size());
      const std::string copy = home.file("lsan.supp");
      std::filesystem::copy_file(options.substr(from, to - from), copy);
      options.replace(from, to - from, copy);
      u.env.emplace_back("LSAN_OPTIONS", options);
    }
  }
  return u;
}

// The compiled copies in a folder, with their times.
std::vector<std::pair<std::string, std::filesystem::file_time_type>> compiled_in(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::filesystem::file_time_type>> files;
  std::error_code ec;
  const std::filesystem::directory_iterator listing(folder, ec);
  std::transform(begin(listing), end(listing), std::back_inserter(files),
                 [](const std::filesystem::directory_entry& f) { return std::pair(f.path().string(), f.last_write_time()); });
  return files;
}

// An ordinary user's table is compiled once, into the user's caches, and the next start
// composes from the compiled copy.
TEST_F(XWindowTest, AUsersComposeTableIsCompiledOnceAndComposesFromThen) {
  const TestDir home;
  const OrdinaryUser user = ordinary_user(home);
  if (!user.skip.empty()) GTEST_SKIP() << user.skip;
  const std::filesystem::path folder = home.path() / ".cache/horavant/compose";
  expect_dead_keys_compose(user.as, user.env, user.probe);
  const auto first = compiled_in(folder);
  ASSERT_EQ(first.size(), 1u) << "nothing compiled in " << folder;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  expect_dead_keys_compose(user.as, user.env, user.probe);
  EXPECT_EQ(compiled_in(folder), first) << "compiled again";
}

// libX11 maps its compiled copy as it finds it: a damaged one crashed the program at the
// first key, and one cut short (a full disk) was never written again. A copy the program
// did not see whole is made again, and each start composes.
TEST_F(XWindowTest, ADamagedOrCutComposeCopyIsCompiledAgain) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
  };
  const auto overwrite = [](long at, const std::string& bytes) {
    return [at, bytes](const std::string& path) {
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(at);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
  };
  const Case cases[] = {
      {"the table's links changed", overwrite(0x60, std::string(4096, '\xff'))},
      {"one byte of the body changed", overwrite(0x1000, std::string(1, '\x5a'))},
      {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 1000); }},
      {"empty", [](const std::string& path) { std::filesystem::resize_file(path, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TestDir home;
    const OrdinaryUser user = ordinary_user(home);
    if (!user.skip.empty()) GTEST_SKIP() << user.skip;
    const std::filesystem::path folder = home.path() / ".cache/horavant/compose";
    expect_dead_keys_compose(user.as, user.env, user.probe);
    const auto first = compiled_in(folder);
    ASSERT_EQ(first.size(), 1u) << "nothing compiled in " << folder;
    const std::string copy = first[0].first;
    std::ifstream in(copy, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    c.damage(copy);
    // The start after the damage composes (it did not crash), from a table compiled anew.
    expect_dead_keys_compose(user.as, user.env, user.probe);
    std::ifstream again(copy, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) == whole)
        << "not compiled again whole";
  }
}

// Whether the process maps a System V shared memory segment, as SDL's window surface on X11.
bool holds_shared_segment(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/SYSV") != std::string::npos) return true;
  }
  return false;
}

std::size_t pixels_differing(const Shot& a, const Shot& b) {
  if (a.w != b.w || a.h != b.h) return a.rgb.size() + b.rgb.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i] ? 1u : 0u;
  return n;
}

// Where the server takes 32-bit pixels as they are, the window keeps no surface of its
// own: resized or exposed, it is drawn again whole. After an X error on an update it
// goes through SDL's surface, which must show the very same picture.
TEST_F(XWindowTest, WithoutASurfaceTheWindowShowsWhatTheSurfaceShowsAfterAnXError) {
  Child probe({HV_SDL_PROBE, "refuse"}, server->env());
  ASSERT_EQ(probe.line(10000), "ready") << probe.err();
  const unsigned long win = server->horavant_window();
  ASSERT_NE(win, 0u);
  const std::string w = std::to_string(win);
  // Bars at the sides, and a scale that blends.
  xdotool({"windowmove", w, "0", "0"});
  xdotool({"windowsize", w, "1001", "700"});
  const Placement p = place_picture(1001, 700, 640, 480);
  ASSERT_GT(p.area.x0, 0);
  const Shot drawn = shot_when(*server, win, [&](const Shot& sh) {
    return sh.w == 1001 && sh.h == 700 && sh.at(0, 350) == 0 && sh.at(p.area.x0 + 1, 350) == rgb(1) &&
           pixels_differing(screenshot(*server, win), sh) == 0;  // drawn to its end
  });
  ASSERT_EQ(drawn.w, 1001);
  EXPECT_FALSE(holds_shared_segment(probe.pid()));
  const auto same = [&](const Shot& sh) { return pixels_differing(sh, drawn) == 0; };

  ASSERT_TRUE(server->paint_over_and_expose(win));
  EXPECT_EQ(pixels_differing(shot_when(*server, win, same), drawn), 0u) << "exposed";

  xdotool({"windowfocus", "--sync", w});
  xdotool({"key", "r"});
  ASSERT_EQ(probe.line(5000), "refused") << probe.err();
  EXPECT_TRUE(wait_for([&] { return holds_shared_segment(probe.pid()); }, 30));
  EXPECT_EQ(pixels_differing(shot_when(*server, win, same), drawn), 0u) << "through the surface";
  ASSERT_TRUE(server->paint_over_and_expose(win));
  EXPECT_EQ(pixels_differing(shot_when(*server, win, same), drawn), 0u) << "exposed, through the surface";

  xdotool({"key", "q"});
  EXPECT_EQ(probe.wait(5000), 0) << probe.err();
}

TEST_F(XWindowTest, SystemPointerIsShownOnlyWhileTheProgramShowsIt) {
  struct Case {
    const char* program;
    bool shown;
  };
  // The window program shows the pointer after drawing; the idle one never does.
  for (const Case c : {Case{"window", true}, Case{"idle", false}}) {
    Child probe({HV_SDL_PROBE, c.program}, server->env());
    ASSERT_TRUE(probe.line(10000).has_value()) << probe.err();
    const unsigned long win = server->horavant_window();
    xdotool({"mousemove", "--window", std::to_string(win), "300", "300"});
    EXPECT_TRUE(wait_for([&] { return server->pointer_visible() == c.shown; }, 30)) << c.program;
  }
}

TEST_F(XWindowTest, ClosingTheWindowEndsWithExitCodeZero) {
  Child probe({HV_SDL_PROBE, "idle"}, server->env());
  ASSERT_EQ(probe.line(10000), "ready") << probe.err();
  const unsigned long win = server->horavant_window();
  ASSERT_TRUE(server->close_window(win));
  EXPECT_EQ(probe.wait(5000), 0);
  EXPECT_EQ(probe.out(), "");
}

TEST_F(XWindowTest, InterruptAndTerminateEndAtOnceWithTheUsualStatus) {
  struct Case {
    const char* program;
    int sig, status;
  };
  // Waiting for a key (blocked in the window system) and pausing between redraws.
  for (const Case c : {Case{"idle", SIGINT, 130}, Case{"idle", SIGTERM, 143}, Case{"redraw", SIGINT, 130},
                       Case{"redraw", SIGTERM, 143}}) {
    Child probe({HV_SDL_PROBE, c.program}, server->env());
    ASSERT_EQ(probe.line(10000), "ready") << probe.err();
    ASSERT_TRUE(wait_for([&] { return probe.asleep(); }, 30)) << "the probe never began to wait";
    kill(probe.pid(), c.sig);
    EXPECT_EQ(probe.wait(2000), c.status) << c.program << " " << c.sig;
  }
}

}  // namespace
}  // namespace hv::test
