// A private X server (Xvfb) for the window tests, and what they need of X:
// screenshots, the window's id, a polite close.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "seam/framebuffer.hpp"
#include "sdl/process.hpp"

namespace hv::test {

struct ScreenSetup {
  int width = 1280, height = 1024;
  bool window_manager = false;  // openbox, for what only a window manager does
  int depth = 24;               // bits per pixel of the screen: 8, 15, 16, 24 or 30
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
  // Why there is no server, and what to install.
  const std::string& why_not() const { return why_not_; }
  const std::string& display() const { return display_; }
  EnvChanges env() const;

  // Runs an X tool on this display; its standard output.
  std::string tool(const std::vector<std::string>& argv) const;
  // The first window titled exactly "Horavant" (waits for it), or 0.
  unsigned long horavant_window() const;
  // Asks the window to close, as a window manager's close button does.
  bool close_window(unsigned long window) const;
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

 private:
  void start_window_manager();

  pid_t pid_ = -1, wm_pid_ = -1;
  std::string display_, why_not_;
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

// Skips the test where the X tools cannot be had, but fails under CI.
#define HV_REQUIRE_X(server)                                         \
  do {                                                               \
    if (!(server).ok()) {                                            \
      if (std::getenv("CI")) FAIL() << (server).why_not();           \
      GTEST_SKIP() << (server).why_not();                            \
    }                                                                \
  } while (0)

}  // namespace hv::test
