// The timer tick, the time of day, pauses and tones.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

// One tick is 65536 / 1193180 s.
inline constexpr std::int64_t pit_hz = 1193180;
inline constexpr std::int64_t tick_divisor = 65536;

// Index of the last tick boundary at or before the monotonic instant.
std::int64_t tick_index(std::int64_t ns);
// Monotonic instant of boundary k.
std::int64_t tick_boundary_ns(std::int64_t k);

// The tick counter on the monotonic clock, which setting the wall clock does not move.
std::int64_t monotonic_ticks();

// The local time of day as hh:mm:ss and the date as dd.mm.yyyy.
std::string time_text();
std::string date_text();

void pause(std::int16_t ticks);
void sound(std::int16_t frequency, std::int16_t duration);
// The display's bell.
void beep();

}  // namespace hv
