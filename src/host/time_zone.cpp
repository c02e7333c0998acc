/*
 * Checks a zone's name against the zoneinfo folder, makes it the zone of the process, and converts
 * between UTC seconds and local time through the C library. The conversions are not told a zone:
 * they follow the process's TZ. So use_time_zone comes before them where a certain zone is wanted.
 */
#include "host/time_zone.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "host/calendar.hpp"

namespace hv {

namespace {

std::string zone_folder() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

}  // namespace

std::string time_zone_problem(const std::string& zone) {
  // A name, not a path: the C library would read any file it names.
  if (zone.empty() || zone[0] == '/' || zone[0] == ':' || zone.find("..") != std::string::npos ||
      zone.find('\0') != std::string::npos) {
    return "a zone is a name such as Europe/Berlin or UTC";
  }
  const std::string folder = zone_folder();
  const std::string path = folder + "/" + zone;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    // ENOTDIR comes of a name that goes on below a zone file, such as UTC/x.
    return errno == ENOENT || errno == ENOTDIR ? "no such zone in " + folder : path + ": " + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "a folder of zones, not a zone";
  std::ifstream file(path, std::ios::binary);
  char magic[4] = {};
  if (!file.read(magic, sizeof magic)) return path + ": cannot be read";
  if (std::memcmp(magic, "TZif", 4) != 0) return path + " is no zone file";
  return "";
}

void use_time_zone(const std::string& zone) {
  setenv("TZ", zone.c_str(), 1);
  // localtime_r need not read TZ again by itself, so the change is applied here.
  tzset();
}

LocalTime zone_local_time(std::int64_t utc_seconds, std::int64_t nanos) {
  const auto t = static_cast<std::time_t>(utc_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return calendar_time(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, nanos);
}

std::int64_t zone_utc_seconds(const LocalTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // -1 lets mktime find from the zone's rules whether summer time holds: noon on 1 July 2024 in
  // Europe/Berlin gives 10:00 UTC.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace hv
