// The timer tick, the time of day, pauses and tones.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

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
