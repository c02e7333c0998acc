// The conformance table (tests/conformance/behaviours.txt) in the window: the real
// program worked as a person would, its picture read back from the display server
// and held to horavant-sim's, its tones to horavant-sim's through HORAVANT_TRACE.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "host/letterbox.hpp"
#include "png_read.hpp"
#include "sdl/x_server.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

// What the table needs of a display server, so that it runs on every one the window
// runs on. Positions are window pixels.
class TableDisplay {
 public:
  virtual ~TableDisplay() = default;
  virtual bool ok() const = 0;
  virtual std::string why_not() const = 0;
  virtual EnvChanges env() const = 0;
  // Waits for the program's window, gives it the focus and the size; false when none came.
  virtual bool take_window(int w, int h) = 0;
  virtual void resize(int w, int h) = 0;
  virtual void key(const std::string& table_name) = 0;
  virtual void pointer_to(int x, int y) = 0;
  virtual void button(int number, bool down) = 0;
  // A left press and its release at x, y, sent together.
  virtual void quick_click(int x, int y) = 0;
  virtual Shot shot() = 0;
  virtual bool pointer_visible() = 0;
};

class X11Display : public TableDisplay {
 public:
  bool ok() const override { return server_.ok(); }
  std::string why_not() const override { return server_.why_not(); }
  EnvChanges env() const override { return server_.env(); }
  bool take_window(int w, int h) override {
    window_ = std::to_string(server_.horavant_window());
    if (window_ == "0") return false;
    server_.tool({"xdotool", "windowfocus", "--sync", window_});
    // At the top left, so that the pointer, in the middle of the screen, is over it.
    server_.tool({"xdotool", "windowmove", window_, "0", "0"});
    resize(w, h);
    return true;
  }
  void resize(int w, int h) override {
    server_.tool({"xdotool", "windowsize", window_, std::to_string(w), std::to_string(h)});
  }
  void key(const std::string& name) override {
    const std::string x = name == "Esc" ? "Escape" : name == "Enter" ? "Return" : name;
    server_.tool({"xdotool", "key", "--delay", "60", x});
  }
  void pointer_to(int x, int y) override {
    server_.tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
  }
  void button(int number, bool down) override {
    server_.tool({"xdotool", down ? "mousedown" : "mouseup", std::to_string(number)});
  }
  void quick_click(int x, int y) override {
    server_.tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y), "mousedown", "1",
                  "mouseup", "1"});
  }
  Shot shot() override { return screenshot(server_, std::stoul(window_)); }
  bool pointer_visible() override { return server_.pointer_visible(); }

 private:
  XServer server_;
  std::string window_ = "0";
};

std::unique_ptr<TableDisplay> make_display(const std::string& name) {
  if (name == "x11") return std::make_unique<X11Display>();
  return nullptr;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    const std::size_t i = 3 * static_cast<std::size_t>(y * w + x);
    return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
  }
};

// The window pixel at the centre of screen pixel x, y of a w x h screen, as the
// picture is placed in a window of the shot's size.
struct Sampler {
  Placement p;
  int w, h;
  Sampler(const Shot& s, int screen_w, int screen_h)
      : p(place_picture(s.w, s.h, screen_w, screen_h)), w(screen_w), h(screen_h) {}
  int x(int sx) const { return p.area.x0 + (2 * sx + 1) * p.area.width() / (2 * w); }
  int y(int sy) const { return p.area.y0 + (2 * sy + 1) * p.area.height() / (2 * h); }
};

// Screen pixels that differ from the picture; with corners_only, its four corners and
// its centre, and black bars beside the picture.
int differing(const Shot& s, const Picture& want, bool corners_only) {
  if (s.w == 0) return want.w * want.h;
  const Sampler at(s, want.w, want.h);
  int n = 0;
  if (corners_only) {
    for (const auto& [x, y] : {std::pair{0, 0}, {want.w - 1, 0}, {0, want.h - 1}, {want.w - 1, want.h - 1},
                               {want.w / 2, want.h / 2}}) {
      n += s.at(at.x(x), at.y(y)) != want.at(x, y);
    }
    const Rect& a = at.p.area;
    if (a.x0 > 0) n += s.at(a.x0 / 2, s.h / 2) != 0 || s.at((a.x1 + s.w) / 2, s.h / 2) != 0;
    if (a.y0 > 0) n += s.at(s.w / 2, a.y0 / 2) != 0 || s.at(s.w / 2, (a.y1 + s.h) / 2) != 0;
    return n;
  }
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) n += s.at(at.x(x), at.y(y)) != want.at(x, y);
  return n;
}

bool eventually(const std::function<bool()>& check, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, EveryRowAsHoravantSimShowsIt) {
  const std::unique_ptr<TableDisplay> display = make_display(GetParam());
  ASSERT_TRUE(display) << "no display named " << GetParam();
  if (!display->ok()) {
    if (std::getenv("CI")) FAIL() << display->why_not();
    GTEST_SKIP() << display->why_not();
  }
  TestDir dir;
  const Finished made = run({"python3", HV_SOURCE_DIR "/tests/conformance/conformance.py", "--sim", HV_SIM, "--out",
                             dir.path().string()},
                            {}, 60000);
  ASSERT_EQ(made.status, 0) << made.err;
  std::ifstream plan(dir.path() / "plan.txt");
  ASSERT_TRUE(plan) << "no plan";

  const std::string trace = (dir.path() / "trace").string();
  EnvChanges env = display->env();
  env.emplace_back("SDL_AUDIODRIVER", "dummy");
  env.emplace_back("HORAVANT_TRACE", trace);
  Child horavant({HV_HORAVANT}, env);
  ASSERT_TRUE(display->take_window(1280, 960)) << "no window: " << horavant.err();

  std::string row;
  int screen_w = 640, screen_h = 350;  // the screen of the last picture
  int win_w = 1280, win_h = 960;
  std::uint8_t buttons = 0;
  const auto to_window = [&](int sx, int sy) {
    Shot s;
    s.w = win_w;
    s.h = win_h;
    const Sampler at(s, screen_w, screen_h);
    return std::pair{at.x(sx), at.y(sy)};
  };
  std::string line;
  while (std::getline(plan, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "row") {
      words >> row;
    } else if (verb == "key") {
      std::string name;
      words >> name;
      display->key(name);
    } else if (verb == "mouse") {
      int x = 0, y = 0;
      std::string b;
      words >> x >> y >> b;
      const auto [wx, wy] = to_window(x, y);
      display->pointer_to(wx, wy);
      const std::uint8_t want = b == "left" ? 1 : b == "right" ? 4 : 0;
      for (const std::uint8_t bit : {std::uint8_t{1}, std::uint8_t{4}}) {
        if ((want & bit) != (buttons & bit)) display->button(bit == 1 ? 1 : 3, (want & bit) != 0);
      }
      buttons = want;
    } else if (verb == "quick-click") {
      int x = 0, y = 0;
      words >> x >> y;
      const auto [wx, wy] = to_window(x, y);
      display->quick_click(wx, wy);
    } else if (verb == "resize") {
      words >> win_w >> win_h;
      display->resize(win_w, win_h);
    } else if (verb == "picture" || verb == "placed") {
      std::string path;
      words >> path;
      const DecodedPng png = read_png(path, PNG_FORMAT_RGB);
      ASSERT_TRUE(png.ok) << path;
      const Picture want{png.width, png.height, png.pixels};
      screen_w = want.w;
      screen_h = want.h;
      Shot s;
      const bool shown = eventually(
          [&] {
            s = display->shot();
            return s.w == win_w && s.h == win_h && differing(s, want, verb == "placed") == 0;
          },
          30);
      EXPECT_TRUE(shown) << row << ": " << differing(s, want, verb == "placed") << " pixels differ from " << path
                         << " in a shot of " << s.w << "x" << s.h;
    } else if (verb == "pointer") {
      std::string state;
      words >> state;
      EXPECT_TRUE(eventually([&] { return display->pointer_visible() == (state == "shown"); }, 10))
          << row << ": the pointer is not " << state;
    } else if (verb == "tick") {
      double hz = 0, max_ms = 0;
      words >> hz >> max_ms;
      double on_hz = 0;
      long long on = -1, off = -1;
      const bool ticked = eventually(
          [&] {
            std::ifstream t(trace);
            std::string text;
            while (std::getline(t, text)) {
              std::istringstream w(text);
              std::string kind;
              long long ns = 0;
              w >> kind >> ns;
              if (kind == "tone-on") {
                w >> on_hz;
                on = ns;
              } else if (kind == "tone-off" && on >= 0) {
                off = ns;
                return true;
              }
            }
            return false;
          },
          40);
      ASSERT_TRUE(ticked) << row << ": no tone in " << trace;
      EXPECT_NEAR(on_hz, hz, 0.005) << row;
      EXPECT_GT(off, on) << row;
      // Up to the next timer tick; a busy machine may end the wait a little late.
      EXPECT_LE(static_cast<double>(off - on) / 1e6, max_ms + 20) << row;
    } else if (verb == "end") {
      EXPECT_EQ(horavant.wait(10000), 0) << row << ": " << horavant.err();
    }
  }
}

// The window on each display server it is made for; more join here.
INSTANTIATE_TEST_SUITE_P(Displays, Conformance, ::testing::Values("x11"));

}  // namespace
}  // namespace hv::test
