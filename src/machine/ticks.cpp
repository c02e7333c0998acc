#include "machine/ticks.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "machine/machine.hpp"
#include "machine/tick_clock.hpp"
#include "seam/geometry.hpp"

namespace hv {

namespace {

std::int64_t ns_since_midnight(const LocalTime& t) {
  const std::int64_t second_of_day = t.hour * 3600 + t.minute * 60 + t.second;
  return second_of_day * 1'000'000'000LL + t.nanos;
}

std::int64_t ns_until_midnight(const LocalTime& t) { return 86'400'000'000'000LL - ns_since_midnight(t); }

bool same_date(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The first tick boundary at or after the instant.
std::int64_t first_boundary_from(std::int64_t ns) { return tick_boundary_ns(tick_index(ns - 1) + 1); }

// Sleeps until boundary `target`, filling the keyboard queue meanwhile.
void wait_for_boundary(std::int64_t target) {
  Host& h = host();
  while (tick_index(h.monotonic_ns()) < target) {
    h.wait_until(tick_boundary_ns(target));
    take_input();
  }
}

}  // namespace

// 59659 ticks take exactly 3276.8 s (65536e9 / 1193180 reduced by 20): splitting
// at whole groups keeps the products within 64 bits for any instant.
constexpr std::int64_t group_ticks = 59659;
constexpr std::int64_t group_ns = 3'276'800'000'000;

std::int64_t tick_index(std::int64_t ns) {
  const std::int64_t groups = floor_div(ns, group_ns);
  const std::int64_t rest = ns - groups * group_ns;
  return groups * group_ticks + rest * group_ticks / group_ns;
}

std::int64_t tick_boundary_ns(std::int64_t k) {
  // The first nanosecond at which the counter shows k.
  const std::int64_t groups = floor_div(k, group_ticks);
  const std::int64_t rest = k - groups * group_ticks;
  return groups * group_ns + (rest * group_ns + group_ticks - 1) / group_ticks;
}

std::int64_t monotonic_ticks() { return tick_index(host().monotonic_ns()); }

namespace {

// "%02d" for each part, joined by sep: the clock asks several times a pass, and
// formatting by hand keeps that cheap. Parts outside 0 to 99 go through snprintf.
std::string two_digit_parts(std::initializer_list<int> parts, const char* seps) {
  std::string out;
  out.reserve(12);
  for (const int v : parts) {
    if (v >= 0 && v <= 99) {
      out += static_cast<char>('0' + v / 10);
      out += static_cast<char>('0' + v % 10);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d", v);
      out += buf;
    }
    if (*seps != '\0') out += *seps++;
  }
  return out;
}

}  // namespace

std::string time_text() {
  const LocalTime t = host().local_time();
  return two_digit_parts({t.hour, t.minute, t.second}, "::");
}

std::string date_text() {
  const LocalTime t = host().local_time();
  return two_digit_parts({t.day, t.month, (t.year / 100) % 100, t.year % 100}, "..");
}

void pause(std::int16_t ticks) {
  if (ticks == 0) return;
  Host& h = host();
  present_screen();
  // What came before the call is queued now, so that a break from then is dropped.
  take_input();
  Machine& m = machine();
  struct Pausing {
    Machine& m;
    explicit Pausing(Machine& machine) : m(machine) { m.pausing = true; }
    ~Pausing() { m.pausing = m.break_requested = false; }
  } pausing{m};
  const std::int64_t begun = h.monotonic_ns();
  const std::int64_t target = tick_index(begun) + (ticks < 0 ? 1 : ticks + 1);
  const LocalTime start = h.local_time();
  for (;;) {
    take_input();
    // A break request ends the pause that is running, and only that one.
    if (m.break_requested) return;
    const std::int64_t now = h.monotonic_ns();
    if (tick_index(now) >= target) return;
    const LocalTime t = h.local_time();
    // The counter starts again at the first boundary at or after midnight: the
    // pause ends there, also when it began after midnight but before that boundary.
    const std::int64_t restarted = first_boundary_from(now - ns_since_midnight(t));
    std::int64_t restart = restarted;
    if (restarted <= begun) {
      // The clock was set to another day.
      if (!same_date(t, start)) return;
      restart = first_boundary_from(now + ns_until_midnight(t));
    }
    if (now >= restart) return;
    h.wait_until(std::min(tick_boundary_ns(target), restart));
  }
}

void sound(std::int16_t frequency, std::int16_t duration) {
  if (frequency < 20) return;
  Host& h = host();
  present_screen();
  const std::int64_t q = pit_hz / frequency;
  const std::int64_t target = tick_index(h.monotonic_ns()) + std::max<std::int16_t>(duration, 0) + 1;
  h.speaker_on(static_cast<double>(pit_hz) / static_cast<double>(q));
  wait_for_boundary(target);
  h.speaker_off();
}

void beep() {
  // The BIOS bell: about half a second at 896 Hz.
  sound(static_cast<std::int16_t>(pit_hz / 1331), 8);
}

}  // namespace hv
