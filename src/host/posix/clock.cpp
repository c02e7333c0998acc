/*
 * Supplies the time of day and waits that end at a given instant. Instants for both waits are
 * counted as monotonic_ns counts them, so setting the system's clock does not shift them;
 * local_time_now reads the real-time clock and serves the calendar alone.
 */
#include "host/posix/clock.hpp"

#include <poll.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "host/calendar.hpp"

namespace hv {

std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

LocalTime local_time_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The clock asks several times a second; within one second the calendar is the
  // same (the zone is chosen once, at the start).
  thread_local bool known = false;
  thread_local time_t second = 0;
  thread_local std::tm tm{};
  if (!known || ts.tv_sec != second) {
    localtime_r(&ts.tv_sec, &tm);
    second = ts.tv_sec;
    known = true;
  }
  return calendar_time(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ts.tv_nsec);
}

void sleep_until_ns(std::int64_t t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(t % 1'000'000'000);
  // The instant is absolute, so a repeat after a signal does not lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

bool wait_readable_until(std::span<const int> fds, std::int64_t t) {
  std::array<pollfd, max_waited_fds> polled{};
  nfds_t n = 0;
  for (const int fd : fds) {
    // Skipped descriptors leave no gap: {-1, 7} puts 7 into polled[0], hence the test of fds[0]
    // below.
    if (fd >= 0 && n < polled.size()) polled[n++] = {fd, POLLIN, 0};
  }
  // ppoll takes a duration, not an instant.
  const std::int64_t left = t - monotonic_ns();
  if (left <= 0) return false;
  const timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
  const bool first = !fds.empty() && fds[0] >= 0;
  return ppoll(polled.data(), n, &ts, nullptr) > 0 && first && polled[0].revents != 0;
}

}  // namespace hv
