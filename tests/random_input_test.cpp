// Random input through every phase of the program: nothing left behind, nothing lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "frame/program.hpp"
#include "sim_fixture.hpp"
#include "ui/modal_watch.hpp"

namespace hv::test {
namespace {

struct Snapshot {
  std::vector<std::uint8_t> below_bar;
  std::uint8_t fore = 0, back = 0;
  int mode = 0;
};

Snapshot before_modal;
int modals_checked = 0;
std::vector<std::string> modal_faults;

Snapshot take_snapshot() {
  const Framebuffer& fb = machine().fb;
  Snapshot s;
  // The top 18 pixel rows are left out, at one byte a pixel: at a width of 640 the copy starts at
  // byte 11520.
  const std::size_t bar_bytes = static_cast<std::size_t>(18 * fb.width());
  s.below_bar.assign(fb.pixels().begin() + static_cast<std::ptrdiff_t>(bar_bytes), fb.pixels().end());
  s.fore = fore_colour;
  s.back = back_colour;
  s.mode = machine().mode;
  return s;
}

// Called at the beginning and at the end of a modal loop. There is one stored snapshot, so the
// comparison holds only while loops do not nest. Faults are gathered instead of asserted, and the
// test reports their number and the first.
void watch(Modal modal, bool begins) {
  if (begins) {
    before_modal = take_snapshot();
    return;
  }
  ++modals_checked;
  const Snapshot after = take_snapshot();
  const char* name = modal == Modal::menu ? "menu interaction" : "alert box";
  if (after.below_bar != before_modal.below_bar) modal_faults.push_back(std::string(name) + " changed the screen");
  if (after.fore != before_modal.fore || after.back != before_modal.back) {
    modal_faults.push_back(std::string(name) + " changed the colours");
  }
}

struct RandomKey {
  std::uint8_t ch, scan;
};

const RandomKey keys[] = {
    {0, 59}, {0, 59}, {0, 59}, {0, 59},  // F1 often, so that menus open
    {0, 60}, {0, 61}, {0, 68},           // other function keys
    {0, 72}, {0, 75}, {0, 77}, {0, 80}, {0, 72}, {0, 75}, {0, 77}, {0, 80},
    {13, 28}, {13, 28}, {27, 1}, {0, 83}, {32, 57}, {9, 15}, {8, 14},
    {'a', 30}, {'q', 16}, {'Z', 44}, {'7', 8}, {132, 40}, {148, 39}, {129, 26}, {0, 71}, {0, 79},
};

long env_or(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::atol(v) : fallback;
}

TEST(RandomInput, EveryPhaseSurvivesAndLeavesNothingBehind) {
  const auto seed = static_cast<std::uint32_t>(env_or("HV_RANDOM_SEED", 20261222));
  const long events = env_or("HV_RANDOM_EVENTS", 100000);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set HV_RANDOM_SEED to repeat)");
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };

  SimHost sim;
  double t = 0;
  for (long i = 0; i < events; ++i) {
    // Mostly quick input, now and then a long quiet spell so that the clock runs.
    const int gap = pick(100);
    // Of 100 draws, on average 90 give a gap below 0.3 s, 9 one of 1 to 12 s and 1 one of 20 to 79
    // s. A gap of 0 puts two events at the same instant, but t never goes back.
    t += gap < 90 ? 0.002 * pick(150) : gap < 99 ? 1.0 + pick(12) : 20.0 + pick(60);
    const std::int64_t at = SimHost::ns(t);
    if (pick(2) == 0) {
      const RandomKey k = keys[pick(static_cast<int>(std::size(keys)))];
      sim.key_at(at, k.ch, k.scan);
    } else {
      // x runs from -130 to 769 and y from -110 to 589, so the pointer also leaves the screen on
      // every side.
      const int x = pick(900) - 130, y = pick(700) - 110;
      const std::uint8_t buttons = static_cast<std::uint8_t>(pick(5) < 3 ? 0 : pick(3) + 1);
      sim.mouse_at(at, x, y, buttons);
    }
  }
  sim.end_at(SimHost::ns(t + 1));

  before_modal = Snapshot{};
  modals_checked = 0;
  modal_faults.clear();
  // The program, with the watch on from its first step (a run starts a fresh machine).
  Program watched = horavant_program();
  watched.entry = [] {
    set_modal_watch(watch);
    horavant_program().entry();
  };
  int ends = 0;
  std::vector<int> error_codes;
  try {
    // A program end or an error code does not stop the test: the next run takes up the input still
    // to come on the same host. The way out is SimEnd, set one second after the last event.
    for (;;) {
      const int code = run_program(sim, watched);
      if (code != 0) error_codes.push_back(code);
      ++ends;
    }
  } catch (const SimEnd&) {
  }

  // front() needs an element; the message is built only when the check fails, and then there is
  // one.
  EXPECT_TRUE(error_codes.empty()) << "run-time error " << error_codes.front();
  EXPECT_TRUE(modal_faults.empty()) << modal_faults.size() << " faults, the first: " << modal_faults.front();
  // With the default 100000 events more than 1000 loops must have been compared, so a run in which
  // menus hardly opened cannot pass.
  EXPECT_GT(modals_checked, events / 100);
  RecordProperty("modals_checked", modals_checked);
  RecordProperty("program_ends", ends);
  std::printf("%ld events over %.0f virtual seconds: %d modal loops checked, %d ends by Programmende\n", events, t,
              modals_checked, ends);
}

}  // namespace
}  // namespace hv::test
