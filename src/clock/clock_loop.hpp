// The running clock: seconds marker, hands, and the places where the options act.
#pragma once

#include <string>

namespace hv {

// The loop's values, reals as the program keeps them; 0 at every start.
extern double first_pass;
extern double sec, sec_angle;
extern double min, minute_angle, last_minute_angle;
extern double hour, hour_angle, last_hour_angle;
// Hours and minutes of the seconds step's time reading.
extern double seen_hour, seen_min;
// The seconds step's date and time read together, as seconds since 1970, and that
// of the pass before; 0 before the first.
extern double seen_wall, last_pass_wall;
// The reading of the pass that ticked last (0 before the first tick), and whether
// the pass before this one ticked (1) or not (0).
extern double ticked_wall, last_pass_ticked;
// The hour that chimed last: its date and hour, and the monotonic tick of its chime.
extern std::string chimed_date;
extern double chimed_hour, chimed_tick;

void reset_clock_values();

// Selects the 640 x 480 screen, draws the dial and runs the clock; never returns.
// A key restarts the program; with esc_ends, Esc ends it as Programmende does (where
// a restart would only bring back the same clock).
[[noreturn]] void run_clock(bool esc_ends = false);

}  // namespace hv
