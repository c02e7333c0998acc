// Time zones by their IANA names, as the C library reads them from the zone files.
#pragma once

#include <cstdint>
#include <string>

#include "seam/host.hpp"

namespace hv {

// Why the zone cannot be had (empty when it can). The C library takes any name it
// cannot find for UTC without a word; this says so instead.
std::string time_zone_problem(const std::string& zone);

// From now on the local time of this process is that zone's (TZ).
void use_time_zone(const std::string& zone);

// In the zone in use: the local date and time at seconds since 1970 UTC, and the
// seconds since 1970 UTC of a local date and time (a time that a switch to summer
// time skips counts as the time before the switch, plus the skip).
LocalTime zone_local_time(std::int64_t utc_seconds, std::int64_t nanos);
std::int64_t zone_utc_seconds(const LocalTime& local);

}  // namespace hv
