#include "clock/clock_options.hpp"

#include <cmath>

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "ui/ui.hpp"

namespace hv {

namespace {

// Seconds 14, 29, 44 and 59: one second before each quarter minute is complete.
bool is_tick_second(double second) { return std::fmod(second, 15) == 14; }

// Whether the wall clock ran forward over a tick second between the previous pass's
// reading and this one's, both left out. The readings count seconds from a midnight,
// so that a minute's tick seconds fall on the same remainders.
bool passed_a_tick_second(double before, double now) {
  if (before == 0 || now <= before) return false;
  const double next = before + 1 + std::fmod(std::fmod(14 - (before + 1), 15) + 15, 15);
  return next < now;
}

}  // namespace

void tick_place() {
  // A pass ticks on a tick second, and for one that a slow pass or the clock set on
  // skipped; after the clock was set back only a tick second itself ticks. The
  // first pass of the clock has no pass before it. A second that ticked does not
  // tick again when the pass after a new minute reads it once more. Right after a
  // pass that ticked, a pass that did not pause (the minute changed under it) stays
  // silent: its tick would sound as one long tone with the last.
  const bool paused = seen_hour == hour && seen_min == min;
  const bool on_tick_second = is_tick_second(sec) && seen_wall != ticked_wall;
  const bool due = (paused || last_pass_ticked != 1) &&
                   (on_tick_second || passed_a_tick_second(last_pass_wall, seen_wall));
  last_pass_wall = seen_wall;
  last_pass_ticked = due ? 1 : 0;
  if (due) ticked_wall = seen_wall;
  if (settings.tick_on == 1 && due) sound(420, 0);
}

void date_place() {
  if (settings.show_date == 1) print_at(34, 20, date_text());
}

void digital_time_place() {
  if (settings.show_digital == 1) {
    fore_colour = 8;
    back_colour = 0;
    print_at(35, 22, time_text());
  }
}

void chime_place() {
  if (settings.chime_on != 1 || min != 0) return;
  // Each hour of the wall clock chimes once: set back into an hour that has chimed,
  // the clock stays silent. The hour repeated when summer time ends comes round an
  // hour later and chimes; the window is a minute short of that hour to allow for
  // the passes that read either one.
  constexpr double ticks_per_second = 1193180.0 / 65536;  // the timer's tick
  constexpr double silent_ticks = 59.0 * 60 * ticks_per_second;
  const std::string date = date_text();
  const auto now = static_cast<double>(monotonic_ticks());
  if (date == chimed_date && hour == chimed_hour && now - chimed_tick < silent_ticks) return;
  chimed_date = date;
  chimed_hour = hour;
  chimed_tick = now;
  for (std::int16_t f = 180; f <= 310; f = static_cast<std::int16_t>(f + 10)) sound(f, 1);
  for (std::int16_t f = 320; f >= 130; f = static_cast<std::int16_t>(f - 10)) sound(f, 1);
}

}  // namespace hv
