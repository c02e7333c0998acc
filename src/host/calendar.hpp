// The local time as a host's calendar gives it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "seam/host.hpp"

namespace hv {

// A leap second (60) reads as 59: the program's clock has no 60th second.
inline LocalTime calendar_time(int year, int month, int day, int hour, int minute, int second, std::int64_t nanos) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = std::min(second, 59);
  t.nanos = nanos;
  return t;
}

}  // namespace hv
