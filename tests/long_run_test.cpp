// Two virtual days of the running clock with every option on.
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime, which replaces malloc's own accounting.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <array>
#include <vector>

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "machine/draw_parts.hpp"
#include "machine/tick_clock.hpp"
#include "sim_fixture.hpp"

namespace hv::test {
namespace {

std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

void start_with_all_options() {
  settings = Settings{1, 1, 1, 1};
  run_clock();
}

struct Pass {
  std::int64_t tick;
  int second;
};

class LongRun : public SimTest {
 protected:
  LongRun() : SimTest(LocalTime{2000, 2, 28, 22, 30, 0, 0}) {}

  // Calls `sample` half a tick after every boundary until the run ends.
  void sample_every_tick(std::int64_t k) {
    host.action_at(tick_boundary_ns(k) + 27'000'000, [this, k] {
      sample();
      sample_every_tick(k + 1);
    });
  }

  void sample() {
    const LocalTime now = host.local_time();
    if (passes.empty() || passes.back().second != static_cast<int>(sec)) {
      passes.push_back({tick_index(host.now()), static_cast<int>(sec)});
    }
    // Second 2 of a minute: the hands show it.
    if (now.second == 2 && now.minute != last_checked_minute) {
      last_checked_minute = now.minute;
      ++minutes_checked;
      const Point tip = rim_point(300, 239, 165, to_int16(minute_angle));
      if (min != now.minute || pixel(tip.x, tip.y) != 7) ++wrong_minutes;
    }
    // Just before and after each midnight: the date under the dial.
    if (now.hour == 23 && now.minute == 59 && now.second == 58) date_before = row_date();
    if (now.hour == 0 && now.minute == 0 && now.second == 3 && dates_after.size() < 2 &&
        (dates_after.empty() || dates_after.back() != row_date())) {
      dates_before.push_back(date_before);
      dates_after.push_back(row_date());
    }
    const double hours = static_cast<double>(host.now()) / 3.6e12;
    if (heap_at_hour_1 == 0 && hours >= 1) heap_at_hour_1 = heap_in_use();
    if (hours >= 47.99) heap_at_hour_48 = heap_in_use();
  }

  std::string row_date() const {
    const std::array<std::string, 3> dates = {"28.02.2000", "29.02.2000", "01.03.2000"};
    const auto shown =
        std::find_if(dates.begin(), dates.end(), [this](const std::string& d) { return row_shows(34, 20, d, 8, 0); });
    return shown != dates.end() ? *shown : "?";
  }

  std::vector<Pass> passes;
  int last_checked_minute = -1, minutes_checked = 0, wrong_minutes = 0;
  std::string date_before;
  std::vector<std::string> dates_before, dates_after;
  std::size_t heap_at_hour_1 = 0, heap_at_hour_48 = 0;
};

TEST_F(LongRun, FortyEightHoursWithEveryOption) {
  passes.reserve(200'000);
  dates_before.reserve(4);
  dates_after.reserve(4);
  host.reserve_tones(20'000);
  sample_every_tick(0);
  host.end_at(SimHost::ns(48 * 3600.0));
  try {
    run_program(host, Program{start_with_all_options, [] {
                                settings = Settings{};
                                reset_clock_values();
                              }});
  } catch (const SimEnd&) {
  }

  // One sweep at every full hour, each within the first pass of its hour.
  int chimes = 0, ticks = 0;
  std::size_t pass = 0;
  // The quarter minute (from second 14, 29, 44 or 59) of each tick's pass, counted
  // from the start of the run's first day.
  std::vector<std::int64_t> tick_quarters;
  int misread_passes = 0;
  for (const ToneRecord& t : host.tones()) {
    if (t.hz == 1193180.0 / (1193180 / 320)) {  // the top of each sweep
      ++chimes;
      const ToneRecord& first = (&t)[-14];
      const LocalTime at = local_from_epoch(22 * 3600 + 30 * 60 + first.start_ns / 1'000'000'000, 0);
      EXPECT_EQ(at.minute, 0);
      EXPECT_LE(at.second, 1);
    }
    if (t.hz == 1193180.0 / 2840) {
      ++ticks;
      while (pass + 1 < passes.size() && tick_boundary_ns(passes[pass + 1].tick) <= t.start_ns) ++pass;
      // A pass reads the time at the boundary where it begins.
      const Pass& ticking = passes[pass];
      const std::int64_t read_at = 22 * 3600 + 30 * 60 + tick_boundary_ns(ticking.tick) / 1'000'000'000;
      if (read_at % 60 != ticking.second) ++misread_passes;
      tick_quarters.push_back((read_at + 1) / 15);
    }
  }
  EXPECT_EQ(chimes, 48);
  EXPECT_EQ(misread_passes, 0);
  // Exactly one tick in every quarter minute, from 22:30:14 on; the run ends in
  // the pause of the pass that read 22:29:59 on the third day.
  ASSERT_FALSE(tick_quarters.empty());
  EXPECT_EQ(tick_quarters.front(), (22 * 3600 + 30 * 60 + 15) / 15);
  int quarters_without_one_tick = 0;
  for (std::size_t i = 1; i < tick_quarters.size(); ++i) {
    if (tick_quarters[i] != tick_quarters[i - 1] + 1) ++quarters_without_one_tick;
  }
  EXPECT_EQ(quarters_without_one_tick, 0);
  EXPECT_EQ(ticks, 48 * 60 * 4 - 1);

  // The loop never stalls, midnight included: 19 or 20 ticks a pass, more only
  // for a chime.
  int long_passes = 0;
  for (std::size_t i = 1; i < passes.size(); ++i) {
    const std::int64_t gap = passes[i].tick - passes[i - 1].tick;
    if (gap > 20) ++long_passes;
    EXPECT_LE(gap, 20 + 69) << "pass " << i;
  }
  EXPECT_LE(long_passes, 48);

  EXPECT_EQ(minutes_checked, 48 * 60);
  EXPECT_EQ(wrong_minutes, 0);
  EXPECT_EQ(dates_before, (std::vector<std::string>{"28.02.2000", "29.02.2000"}));
  EXPECT_EQ(dates_after, (std::vector<std::string>{"29.02.2000", "01.03.2000"}));
  EXPECT_GT(heap_at_hour_1, 0u);
  EXPECT_EQ(heap_at_hour_48, heap_at_hour_1) << "heap in use grew";
  std::printf("48 h: %zu passes, %d chimes, %d ticks, heap in use %zu bytes at hour 1 and %zu at hour 48\n",
              passes.size(), chimes, ticks, heap_at_hour_1, heap_at_hour_48);
}

}  // namespace
}  // namespace hv::test
