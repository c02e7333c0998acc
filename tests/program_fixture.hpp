// The whole program on a simulated host, driven by timed keys, with copies of the
// screen taken at chosen instants.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "frame/program.hpp"
#include "seam/pc_keys.hpp"
#include "sim_fixture.hpp"

namespace hv::test {

inline constexpr std::uint8_t no_char = 0;

class ProgramRunTest : public SimTest {
 protected:
  using SimTest::SimTest;

  // Runs the program until `until`; the exit code, or -1 when the run was cut there.
  int run_until(double until) {
    host.end_at(SimHost::ns(until));
    try {
      return run_program(host, horavant_program());
    } catch (const SimEnd&) {
      return -1;
    }
  }
  void key(double t, std::uint8_t ch, std::uint8_t scan) { host.key_at(SimHost::ns(t), ch, scan); }
  // Opens the menu with F1 and chooses an entry with the cursor keys and Enter.
  void choose(double t, int title, int entry) {
    key(t, no_char, scan::f1);
    for (int i = 1; i < title; ++i) key(t += 0.01, no_char, scan::right);
    for (int i = 1; i < entry; ++i) key(t += 0.01, no_char, scan::down);
    key(t + 0.01, 13, scan::enter);
  }
  // A copy of the screen at a virtual instant of the coming run.
  const Framebuffer& shot_at(double t) {
    shots_.emplace_back();
    Framebuffer* target = &shots_.back();
    host.action_at(SimHost::ns(t), [target] { *target = machine().fb; });
    return *target;
  }
  void at(double t, std::function<void()> f) { host.action_at(SimHost::ns(t), std::move(f)); }

  std::deque<Framebuffer> shots_;
};

}  // namespace hv::test
