#include "clock/clock_loop.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "clock/clock_options.hpp"
#include "clock/dial.hpp"
#include "clock/settings.hpp"
#include "ui/ui.hpp"

namespace hv {

double first_pass;
double sec, sec_angle;
double min, minute_angle, last_minute_angle;
double hour, hour_angle, last_hour_angle;
double seen_hour, seen_min;
double seen_wall, last_pass_wall;
double ticked_wall, last_pass_ticked;
std::string chimed_date;
double chimed_hour, chimed_tick;

void reset_clock_values() {
  first_pass = 0;
  sec = sec_angle = 0;
  min = minute_angle = last_minute_angle = 0;
  hour = hour_angle = last_hour_angle = 0;
  seen_hour = seen_min = 0;
  seen_wall = last_pass_wall = 0;
  ticked_wall = last_pass_ticked = 0;
  chimed_date.clear();
  chimed_hour = chimed_tick = 0;
}

namespace {

constexpr std::int16_t centre_x = 300, centre_y = 239;

void arc(double radius, double a1, double a2) {
  draw_arc(centre_x, centre_y, to_int16(radius), to_int16(a1), to_int16(a2));
}

// Whether the hour hand moves to the same position or one degree on, as it does
// from one minute to the next (at midnight by 720 degrees).
bool hand_steps_on(double last, double next) {
  const double behind = std::fmod(std::fmod(last - next, 360) + 360, 360);
  return behind == 0 || behind == 1;
}

// The marker's seven arcs, each from the second's position two degrees back.
void marker_arc(double radius) { arc(radius, sec_angle, sec_angle - 2); }

// The date and the time of day of one instant, read again when midnight came
// between the two readings.
void read_date_and_time(std::string& date, std::string& time) {
  date = date_text();
  time = time_text();
  if (date_text() != date) {
    date = date_text();
    time = time_text();
  }
}

double days_since_1970(const std::string& date) {
  using namespace std::chrono;
  const year_month_day ymd{year{static_cast<int>(text_value(right_part(date, 4)))},
                           month{static_cast<unsigned>(text_value(mid_part(date, 4, 2)))},
                           day{static_cast<unsigned>(text_value(left_part(date, 2)))}};
  return static_cast<double>(sys_days{ymd}.time_since_epoch().count());
}

// Seconds step. Returns true when the hands must be drawn anew: the time read shows
// another minute than the hands do, whichever second first shows it.
bool seconds_step(bool esc_ends) {
  std::string date, now;
  read_date_and_time(date, now);
  sec = text_value(right_part(now, 2));
  seen_min = text_value(mid_part(now, 4, 2));
  seen_hour = text_value(left_part(now, 2));
  seen_wall = days_since_1970(date) * 86400 + seen_hour * 3600 + seen_min * 60 + sec;
  fore_colour = 4;
  back_colour = 0;
  sec_angle = 90 - 6 * sec;

  for (const double r : {201, 200, 199, 198, 197, 202, 203}) marker_arc(r);

  const std::string key = read_key();
  if (esc_ends && key == "\x1b") {
    clear_screen();
    end_program();
  }
  if (!key.empty()) restart_program();

  const bool new_minute = seen_hour != hour || seen_min != min;
  if (!new_minute) pause(18);

  fore_colour = 8;
  back_colour = 0;
  // The letter O in "1,O" is the program's own label, kept on purpose.
  print_at(33, 21, "Horavant 1,O");

  tick_place();
  date_place();
  digital_time_place();

  // Taking the marker away restores the rim; the outer and inner arcs nick it.
  fore_colour = 8;
  for (const double r : {201, 200, 199}) marker_arc(r);
  fore_colour = 0;
  for (const double r : {198, 197, 202, 203}) marker_arc(r);

  fore_colour = 8;
  back_colour = 0;
  return new_minute;
}

void hands_step() {
  fore_colour = 7;
  back_colour = 0;
  min = text_value(mid_part(time_text(), 4, 2));
  minute_angle = 90 - 6 * min;

  fore_colour = 0;
  for (double r = 165; r >= 1; --r) arc(r, last_minute_angle, last_minute_angle + 1);

  // Noting the angle inside the loop, once per arc, is how the program has it.
  fore_colour = 7;
  for (double r = 165; r >= 1; --r) {
    arc(r, minute_angle, minute_angle + 1);
    last_minute_angle = minute_angle;
  }

  fore_colour = 7;
  draw_strokes();
}

void hour_step() {
  for (;;) {
    fore_colour = 0;
    back_colour = 0;
    hour = text_value(left_part(time_text(), 2));
    hour_angle = round_whole(90 - (30 * hour + 0.5 * min));

    // The erasing arcs cover one degree less on the clockwise side; the new hand,
    // at the same angle or one lower, covers that strip. After the clock was set it
    // may stand anywhere: then the whole old hand goes, and with it any part of the
    // new minute hand beneath, which is drawn again. Before the first drawing there
    // is no hand to erase.
    fore_colour = 0;
    if (first_pass != 1 && hand_steps_on(last_hour_angle, hour_angle)) {
      for (double r = 130; r >= 1; --r) {
        draw_arc(centre_x, centre_y, to_int16(r), static_cast<std::int16_t>(to_int16(last_hour_angle) - 1),
                 to_int16(last_hour_angle + 2));
      }
    } else if (first_pass != 1) {
      for (double r = 130; r >= 1; --r) arc(r, last_hour_angle - 2, last_hour_angle + 2);
      fore_colour = 7;
      for (double r = 165; r >= 1; --r) arc(r, minute_angle, minute_angle + 1);
    }

    fore_colour = 7;
    for (double r = 130; r >= 1; --r) {
      arc(r, hour_angle - 2, hour_angle + 2);
      last_hour_angle = hour_angle;
    }
    // On the first pass the hour hand is drawn twice, on purpose: that is the
    // picture users know.
    if (first_pass != 1) return;
    first_pass = 2;
  }
}

// The time as the hands show it, in words, with the date when it is shown: what a
// host's text alternative says once a minute.
std::string time_in_words() {
  static const char* const months[] = {"Januar", "Februar", "M\x84rz", "April", "Mai", "Juni", "Juli",
                                       "August", "September", "Oktober", "November", "Dezember"};
  char words[64];
  std::snprintf(words, sizeof words, "%d:%02d Uhr", static_cast<int>(hour), static_cast<int>(min));
  std::string said = words;
  if (settings.show_date != 1) return said;
  const std::string date = date_text();
  const auto month = static_cast<int>(text_value(mid_part(date, 4, 2)));
  if (month < 1 || month > 12) return said;
  std::snprintf(words, sizeof words, ", %d. %s %s", static_cast<int>(text_value(left_part(date, 2))),
                months[month - 1], right_part(date, 4).c_str());
  return said + words;
}

void tell_clock_shown() {
  std::string label = "Analoguhr";
  if (settings.show_date == 1) label += settings.show_digital == 1 ? " mit Datum und Digitalzeit" : " mit Datum";
  else if (settings.show_digital == 1) label += " mit Digitalzeit";
  // The label has the time too, for whoever comes to the picture between two minutes.
  const std::string time = time_in_words();
  tell_showing(Scene::clock, label + ", " + time, time);
}

}  // namespace

void run_clock(bool esc_ends) {
  first_pass = 1;
  clear_screen();
  set_screen_mode(mode_480);
  draw_dial();
  for (;;) {
    hands_step();
    hour_step();
    tell_clock_shown();
    chime_place();
    while (!seconds_step(esc_ends)) {
    }
  }
}

}  // namespace hv
