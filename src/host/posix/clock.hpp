// The clocks and sleeps of a host on a POSIX system: the monotonic clock the program
// times itself by, the local calendar, and sleeps to the nanosecond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "seam/host.hpp"

namespace hv {

// CLOCK_MONOTONIC, in nanoseconds.
std::int64_t monotonic_ns();
// The local time now, as the system's time zone has it.
LocalTime local_time_now();
// Sleeps until the monotonic instant t, through interruptions.
void sleep_until_ns(std::int64_t t);
// Sleeps until the monotonic instant t at most, or until one of the descriptors
// (-1: none; max_waited_fds at most) is readable. A signal may end it early. True
// when the first descriptor was found readable.
inline constexpr std::size_t max_waited_fds = 4;
bool wait_readable_until(std::span<const int> fds, std::int64_t t);

}  // namespace hv
