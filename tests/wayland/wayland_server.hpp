// A private Wayland compositor without X (sway, headless) for the window tests:
// the environment to start a client in, the output's picture (grim), keys (wtype),
// the pointer (hv_wayland_pointer).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdl/process.hpp"
#include "sdl/x_server.hpp"  // Shot, rgb
#include "temp_dir.hpp"

namespace hv::test {

struct SeatSetup {
  bool keyboard = true;   // one on the seat from the start (else type() brings one)
  bool xwayland = false;  // X clients too, on sway's XWayland (x_display())
};

class WaylandServer {
 public:
  // Starts sway with headless outputs of 1280 x 960 (HEADLESS-1 on the left, the
  // others beside it), where every window fills its output, and a keyboard and a
  // pointer on its seat (unless told). Sway refuses to run as root: as root it runs
  // as the user nobody.
  explicit WaylandServer(SeatSetup setup = {}, int outputs = 1);
  ~WaylandServer();
  WaylandServer(const WaylandServer&) = delete;
  WaylandServer& operator=(const WaylandServer&) = delete;

  bool ok() const { return why_not_.empty(); }
  // Why there is no compositor, and what to install.
  const std::string& why_not() const { return why_not_; }
  // For a client of this compositor only: no X to fall back on, and the pointer drawn
  // in a colour of its own (see pointer_visible).
  EnvChanges env() const;

  // Runs wtype with these arguments ("a", or "-k", "F1"), on the seat's keyboard.
  void type(const std::vector<std::string>& args) const;
  // Moves and clicks the pointer: steps as hv_wayland_pointer takes them ("to", x, y,
  // the output's width and height; "press" or "release", "left" or "right"), sent at
  // once; whether the compositor took them.
  bool point(const std::vector<std::string>& steps) const;
  // XWayland's display (":1"), once it is up; empty without.
  std::string x_display() const;
  // Whether a window of that title is on the output now.
  bool has_window(const std::string& title) const;
  // The shell of the first window of that title ("xdg_shell", "xwayland"), or empty.
  std::string shell_of(const std::string& title) const;
  // Gives the output, and so the window that fills it, that size.
  bool resize_output(int w, int h) const;
  // The whole output as it shows now; empty on failure.
  Shot screenshot() const;
  // The colour of the arrow a client gets from the cursor theme of env(): pure
  // magenta, which no picture of the program holds, even where its scaler blends
  // colours (every palette colour of full red has at least a third of green).
  static constexpr std::uint32_t pointer_colour = 0xff00ff;
  // Ends the compositor now, as a desktop session that ends; its clients lose it.
  void stop();
  // Whether a client's pointer shows on the output; nullopt when the output cannot be read.
  std::optional<bool> pointer_visible() const;

 private:
  std::string start(const std::string& config);
  bool make_cursor_theme() const;
  // Carries out a sway command; whether sway did.
  bool command(const std::string& command) const;

  SeatSetup setup_;
  TestDir dir_;
  std::string runtime_dir_, socket_, ipc_;
  int outputs_ = 1;
  pid_t pid_ = -1;
  // A keyboard for as long as the compositor runs: without one on the seat, every
  // wtype would bring the first keyboard and take it away again, and a client sees
  // keys on a keyboard it has not set up yet. The pointer, so that clients have one.
  std::unique_ptr<Child> keyboard_, pointer_;
  std::string why_not_;
};

// Skips the test where sway and its tools cannot be had, but fails under CI.
#define HV_REQUIRE_WAYLAND(server) HV_REQUIRE_SERVER(server)

}  // namespace hv::test
