#include "clock/clock_options.hpp"

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "ui/ui.hpp"

namespace hv {

void tick_place() {
  // One second before each quarter minute is complete.
  if (settings.tick_on == 1 && (sec == 14 || sec == 29 || sec == 44 || sec == 59)) sound(420, 0);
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
