// The running clock: seconds marker, hands, and the places where the options act.
#pragma once

namespace hv {

// The loop's values, reals as the program keeps them; 0 at every start.
extern double first_pass;
extern double sec, sec_angle;
extern double min, minute_angle, last_minute_angle;
extern double hour, hour_angle, last_hour_angle;
// Hours and minutes of the seconds step's time reading.
extern double seen_hour, seen_min;
// Quarter minute of the last seconds step, 1 to 4 (from second 14, 29, 44, 59);
// 0 before the first.
extern double tick_quarter;

void reset_clock_values();

// Selects the 640 x 480 screen, draws the dial and runs the clock; never returns.
// A key restarts the program; with esc_ends, Esc ends it as Programmende does (where
// a restart would only bring back the same clock).
[[noreturn]] void run_clock(bool esc_ends = false);

}  // namespace hv
