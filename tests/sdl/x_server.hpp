// A private X server (Xvfb) for the window tests, and what they need of X:
// screenshots, the window's id, a polite close; and the one way they wait.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "seam/framebuffer.hpp"
#include "sdl/process.hpp"

namespace hv::test {

// Asks condition() again and again, 50 ms apart, until it holds or the seconds are
// up; whether it held. A window test waits for what the phase it needs shows (a
// picture, a window property, a line of the trace), never for a fixed time. The
// deadline is a limit for a slow, busy machine, not a measurement: make it generous,
// tens of seconds, since a passing test never waits it out.
template <typename Condition>
bool wait_for(Condition condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Lets that much time pass on purpose, where the time itself is what the test is
// about: the room a wrong thing gets to show (say, a window manager request after an
// even number of full-screen toggles). Never to wait for a phase: that is wait_for.
void sleep_s(double seconds);

struct ScreenSetup {
  int width = 1280, height = 1024;
  bool window_manager = false;  // openbox, for what only a window manager does
  int depth = 24;               // bits per pixel of the screen: 8, 15, 16, 24 or 30
  // 2: two monitors of width x height side by side, from the X.Org server's dummy
  // driver (Xvfb offers SDL one display only, with +xinerama too).
  int heads = 1;
};

class XServer {
 public:
  // Starts Xvfb with one screen of 24 bits at 1280 x 1024 (unless told), and openbox
  // on it when asked.
  explicit XServer(ScreenSetup setup = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  // Why there is no server: what to install, or Xvfb's own last words.
  const std::string& why_not() const { return why_not_; }
  const std::string& display() const { return display_; }
  EnvChanges env() const;

  // Runs an X tool on this display; its standard output.
  std::string tool(const std::vector<std::string>& argv) const;
  // Runs xdotool with these arguments on this display, as tool() does: xdotool({"key", "F11"}).
  std::string xdotool(const std::vector<std::string>& args) const;
  // The first window titled exactly "Horavant" (waits up to 30 s for it), or 0.
  unsigned long horavant_window() const;
  // Asks the window to close, as a window manager's close button does.
  bool close_window(unsigned long window) const;
  // Paints all of the window pure magenta (no palette colour) from another client and
  // tells it to show itself again, as when a window over it goes.
  bool paint_over_and_expose(unsigned long window) const;
  // Takes the keyboard focus from every window, as switching to another program does.
  bool take_focus_away() const;
  // Whether the pointer shows anything where it is now (a hidden pointer is a blank image).
  bool pointer_visible() const;
  // Lets the screen saver start after that many seconds without input.
  bool set_screen_saver(int seconds) const;
  // Whether the server's screen saver is showing now.
  bool screen_saver_on() const;
  // Ends the X server at once, as when a remote display goes away.
  void kill_server();
  // Stops the X server answering, as a hung one does, and lets it go on.
  void freeze(bool frozen);
  // Whether a client waits on the server: a connection it has not taken, or requests
  // it has not read. While the server is frozen, a client that sent it anything.
  bool client_waiting() const;

 private:
  void start_window_manager();
  // Two monitors from the dummy driver: the configuration, and the second head switched on.
  std::vector<std::string> two_heads_server(const ScreenSetup& setup);
  bool second_head(const ScreenSetup& setup);

  pid_t pid_ = -1, wm_pid_ = -1;
  std::string display_, why_not_;
  std::string config_;  // the X.Org server's, removed at the end
};

struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, channels of fewer bits widened to 8
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * w + x)]; }
};
// A palette colour as a shot holds it.
inline std::uint32_t rgb(std::uint8_t colour) {
  const Rgb& c = palette()[colour];
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}
// The window's picture as the X server holds it (xwd); empty on failure.
Shot screenshot(const XServer& x, unsigned long window);
// The whole screen as it shows now.
Shot screenshot_root(const XServer& x);

// Skips the test where a display server or its tools cannot be had (anything with
// ok() and why_not()), but fails under CI.
#define HV_REQUIRE_SERVER(server)                        \
  do {                                                   \
    if (!(server).ok()) HV_MISSING((server).why_not()); \
  } while (0)
#define HV_REQUIRE_X(server) HV_REQUIRE_SERVER(server)

}  // namespace hv::test
