// The script language of horavant-sim: timed keys, mouse moves, clock changes, shots and the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/quoted.hpp"
#include "seam/host.hpp"

namespace hv::sim {

struct Command {
  enum class Kind { key, break_request, mouse, clock, shot, end } kind = Kind::end;
  std::int64_t at_ns = 0;
  std::uint8_t ch = 0, scan = 0;  // key
  int x = 0, y = 0;               // mouse
  std::uint8_t buttons = 0;
  std::int64_t clock_s = 0;  // clock: the jump of the wall clock
  std::string file;          // shot
  int line = 0;
};

struct ParseError {
  int line = 0;
  std::string what;
};

// Script times reach at most this far (100 days).
inline constexpr std::int64_t max_time_s = 100LL * 86400;

// Why a script whose lines end in CR alone is refused: it reads as one line.
inline constexpr const char* cr_line_ends = "the line ends are CR alone; the script needs LF or CR LF line ends";

// Reads one script; the commands come in file order. A leading UTF-8 byte order mark
// is skipped. Throws ParseError.
std::vector<Command> parse_script(const std::string& text);

// What a run of the script does: the commands that happen, in the order they happen,
// and the instant the run ends. Throws ParseError for a shot after the end and for a
// wall clock that would leave 1980-01-01 00:00:00 to 9999-12-31 23:59:59.
struct Plan {
  std::vector<Command> commands;
  std::int64_t end_ns = 0;
};
Plan plan_run(std::vector<Command> commands, const LocalTime& start);

// "YYYY-MM-DD HH:MM:SS" as a local date and time (years 1980 to 9999), or nothing, with
// the reason in `why` when given.
std::optional<LocalTime> parse_start(const std::string& text, std::string* why = nullptr);

// Words in messages are quoted as the program quotes them.
using hv::escaped;
using hv::in_quotes;

}  // namespace hv::sim
