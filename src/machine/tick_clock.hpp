// Where the timer's ticks fall in monotonic time, for the machine's waits and tones
// and for the tests that meet them.
#pragma once

#include <cstdint>

namespace hv {

// One tick is 65536 / 1193180 s.
inline constexpr std::int64_t pit_hz = 1193180;
inline constexpr std::int64_t tick_divisor = 65536;

// Index of the last tick boundary at or before the monotonic instant.
std::int64_t tick_index(std::int64_t ns);
// Monotonic instant of boundary k.
std::int64_t tick_boundary_ns(std::int64_t k);

}  // namespace hv
