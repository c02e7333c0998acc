// A private Wayland compositor without X (sway, headless) for the window tests:
// the environment to start a client in, the output's picture (grim), keys (wtype).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sdl/process.hpp"
#include "sdl/x_server.hpp"  // Shot, rgb
#include "temp_dir.hpp"

namespace hv::test {

class WaylandServer {
 public:
  // Starts sway with one headless output of 1280 x 960, where every window fills the
  // output. Sway refuses to run as root: as root it runs as the user nobody.
  WaylandServer();
  ~WaylandServer();
  WaylandServer(const WaylandServer&) = delete;
  WaylandServer& operator=(const WaylandServer&) = delete;

  bool ok() const { return why_not_.empty(); }
  // Why there is no compositor, and what to install.
  const std::string& why_not() const { return why_not_; }
  // For a client of this compositor only: no X to fall back on.
  EnvChanges env() const;

  // Runs wtype with these arguments ("a", or "-k", "F1"), on the seat's keyboard.
  void type(const std::vector<std::string>& args) const;
  // The whole output as it shows now; empty on failure.
  Shot screenshot() const;

 private:
  std::string start(const std::string& config);

  TestDir dir_;
  std::string runtime_dir_, socket_;
  pid_t pid_ = -1;
  // A keyboard for as long as the compositor runs: without one on the seat, every
  // wtype would bring the first keyboard and take it away again, and a client sees
  // keys on a keyboard it has not set up yet.
  std::unique_ptr<Child> keyboard_;
  std::string why_not_;
};

// Skips the test where sway and its tools cannot be had, but fails under CI.
#define HV_REQUIRE_WAYLAND(server)                         \
  do {                                                     \
    if (!(server).ok()) {                                  \
      if (std::getenv("CI")) FAIL() << (server).why_not(); \
      GTEST_SKIP() << (server).why_not();                  \
    }                                                      \
  } while (0)

}  // namespace hv::test
