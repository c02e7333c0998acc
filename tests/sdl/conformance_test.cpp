// The conformance table (tests/conformance/behaviours.txt) in the window, on X11 and
// on Wayland: the real program worked as a person would, its picture read back from
// the display server and held to horavant-sim's, its tones to horavant-sim's through
// HORAVANT_TRACE.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "host/letterbox.hpp"
#include "png_read.hpp"
#include "sdl/traced_run.hpp"
#include "sdl/x_server.hpp"
#include "temp_dir.hpp"
#include "wayland/wayland_server.hpp"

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
  // The colour a shot shows the pointer in, where it shows it at all.
  virtual std::optional<std::uint32_t> pointer_colour() const { return std::nullopt; }
  // nullopt when it cannot be told.
  virtual std::optional<bool> pointer_visible() = 0;
};

// The X keysym of a key named as horavant-sim names it (xdotool and wtype take both).
std::string keysym(const std::string& name) { return name == "Esc" ? "Escape" : name == "Enter" ? "Return" : name; }

#if HV_X11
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
  void key(const std::string& name) override { server_.tool({"xdotool", "key", "--delay", "60", keysym(name)}); }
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
  std::optional<bool> pointer_visible() override { return server_.pointer_visible(); }

 private:
  XServer server_;
  std::string window_ = "0";
};
#endif

// Headless sway, where the window fills the output: window pixels are output pixels,
// and the window is resized with the output.
class WaylandDisplay : public TableDisplay {
 public:
  bool ok() const override { return server_.ok(); }
  std::string why_not() const override { return server_.why_not(); }
  EnvChanges env() const override { return server_.env(); }
  bool take_window(int w, int h) override {
    if (!wait_for([&] { return server_.has_window("Horavant"); }, 30)) return false;
    resize(w, h);
    // Over the middle of the window, as on X.
    pointer_to(w / 2, h / 2);
    return true;
  }
  void resize(int w, int h) override {
    if (!server_.resize_output(w, h)) ADD_FAILURE() << "sway did not make its output " << w << "x" << h;
    w_ = w;
    h_ = h;
  }
  void key(const std::string& name) override { server_.type({"-k", keysym(name)}); }
  void pointer_to(int x, int y) override { point({"to", std::to_string(x), std::to_string(y), std::to_string(w_), std::to_string(h_)}); }
  void button(int number, bool down) override { point({down ? "press" : "release", number == 1 ? "left" : "right"}); }
  // In one go, so that the program reads both at once.
  void quick_click(int x, int y) override {
    point({"to", std::to_string(x), std::to_string(y), std::to_string(w_), std::to_string(h_), "press", "left",
           "release", "left"});
  }
  // The whole output, the pointer too.
  Shot shot() override { return server_.screenshot(); }
  std::optional<std::uint32_t> pointer_colour() const override { return WaylandServer::pointer_colour; }
  std::optional<bool> pointer_visible() override { return server_.pointer_visible(); }

 private:
  void point(const std::vector<std::string>& steps) {
    if (!server_.point(steps)) ADD_FAILURE() << "the compositor did not take the pointer's steps";
  }

  WaylandServer server_;
  int w_ = 0, h_ = 0;
};

std::unique_ptr<TableDisplay> make_display(const std::string& name) {
#if HV_X11
  if (name == "x11") return std::make_unique<X11Display>();
#endif
  if (name == "wayland") return std::make_unique<WaylandDisplay>();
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
// its centre, and black bars beside the picture. Where the shot shows the pointer (in
// pointer_colour, which no picture holds), the picture under it is not known.
int differing(const Shot& s, const Picture& want, bool corners_only, std::optional<std::uint32_t> pointer_colour) {
  if (s.w == 0) return want.w * want.h;
  const Sampler at(s, want.w, want.h);
  const auto differs = [&](int x, int y, std::uint32_t wanted) {
    const std::uint32_t got = s.at(x, y);
    return got != wanted && got != pointer_colour;
  };
  int n = 0;
  if (corners_only) {
    for (const auto& [x, y] : {std::pair{0, 0}, {want.w - 1, 0}, {0, want.h - 1}, {want.w - 1, want.h - 1},
                               {want.w / 2, want.h / 2}}) {
      n += differs(at.x(x), at.y(y), want.at(x, y));
    }
    const Rect& a = at.p.area;
    if (a.x0 > 0) n += differs(a.x0 / 2, s.h / 2, 0) || differs((a.x1 + s.w) / 2, s.h / 2, 0);
    if (a.y0 > 0) n += differs(s.w / 2, a.y0 / 2, 0) || differs(s.w / 2, (a.y1 + s.h) / 2, 0);
    return n;
  }
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) n += differs(at.x(x), at.y(y), want.at(x, y));
  return n;
}

// The shot as a PNG file, for a look at a failure.
bool write_png(const Shot& s, const std::string& path) {
  if (s.w == 0) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(3 * s.rgb.size());
  for (const std::uint32_t c : s.rgb) {
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(s.w);
  image.height = static_cast<png_uint_32>(s.h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, EveryRowAsHoravantSimShowsIt) {
  const std::unique_ptr<TableDisplay> display = make_display(GetParam());
  ASSERT_TRUE(display) << "no display named " << GetParam();
  HV_REQUIRE_SERVER(*display);
  TestDir dir;
  const Finished made = run({"python3", HV_SOURCE_DIR "/tests/conformance/conformance.py", "--sim", HV_SIM, "--out",
                             dir.path().string()},
                            {}, 60000);
  ASSERT_EQ(made.status, 0) << made.err;
  std::ifstream plan(dir.path() / "plan.txt");
  ASSERT_TRUE(plan) << "no plan";

  const TracedRun traced(display->env());
  const std::string& trace = traced.trace;
  Child horavant({HV_HORAVANT}, traced.env);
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
      const bool shown = wait_for(
          [&] {
            s = display->shot();
            return s.w == win_w && s.h == win_h && differing(s, want, verb == "placed", display->pointer_colour()) == 0;
          },
          30);
      if (!shown) {
        const std::string kept = path.substr(0, path.rfind("expected-")) + "shown-" + path.substr(path.rfind('-') + 1);
        ADD_FAILURE() << row << ": " << differing(s, want, verb == "placed", display->pointer_colour()) << " pixels differ from " << path
                      << " in a shot of " << s.w << "x" << s.h << (write_png(s, kept) ? ", kept as " + kept : "");
      }
    } else if (verb == "pointer") {
      std::string state;
      words >> state;
      EXPECT_TRUE(wait_for([&] { return display->pointer_visible() == std::optional(state == "shown"); }, 30))
          << row << ": the pointer is not " << state;
    } else if (verb == "tick") {
      double hz = 0, max_ms = 0;
      words >> hz >> max_ms;
      double on_hz = 0;
      long long on = -1, off = -1;
      const bool ticked = wait_for(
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
      // Up to the next timer tick, as horavant-sim's tick is in virtual time; here the
      // program wakes for its end as late as a busy machine lets it, so the bound is
      // only that it ends, not how soon.
      EXPECT_LT(static_cast<double>(off - on) / 1e6, 1000) << row << " (a tick is " << max_ms << " ms)";
    } else if (verb == "end") {
      EXPECT_EQ(horavant.wait(10000), 0) << row << ": " << horavant.err();
    }
  }
}

// The window on each display server it is made for, each a test of its own (named
// after it, for ctest to give each its share of the desktop). Built without the
// host's X11 calls, the window is tested on Wayland alone.
const std::vector<std::string> table_displays =
    HV_X11 ? std::vector<std::string>{"x11", "wayland"} : std::vector<std::string>{"wayland"};
INSTANTIATE_TEST_SUITE_P(Displays, Conformance, ::testing::ValuesIn(table_displays),
                         [](const ::testing::TestParamInfo<std::string>& display) { return display.param; });

}  // namespace
}  // namespace hv::test
