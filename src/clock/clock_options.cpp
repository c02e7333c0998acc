#include "clock/clock_options.hpp"

#include <cmath>

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "ui/ui.hpp"

namespace hv {

void tick_place() {
  // One second before each quarter minute is complete, once per quarter: when a
  // slow pass skips that second, the first pass after it ticks. The first pass of
  // the clock ticks only on that second itself.
  double quarter = std::floor((sec + 1) / 15);
  if (quarter == 0) quarter = 4;
  const bool due = tick_quarter == 0 ? std::fmod(sec, 15) == 14 : quarter != tick_quarter;
  tick_quarter = quarter;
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
  for (std::int16_t f = 180; f <= 310; f = static_cast<std::int16_t>(f + 10)) sound(f, 1);
  for (std::int16_t f = 320; f >= 130; f = static_cast<std::int16_t>(f - 10)) sound(f, 1);
}

}  // namespace hv
