// The script language of horavant-sim: timed keys, mouse moves, shots and the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace hv::sim {

struct Command {
  enum class Kind { key, break_request, mouse, shot, end } kind = Kind::end;
  std::int64_t at_ns = 0;
  std::uint8_t ch = 0, scan = 0;  // key
  int x = 0, y = 0;               // mouse
  std::uint8_t buttons = 0;
  std::string file;  // shot
  int line = 0;
};

struct ParseError {
  int line = 0;
  std::string what;
};

// Reads one script; the commands come in file order. Throws ParseError.
std::vector<Command> parse_script(const std::string& text);

// "YYYY-MM-DD HH:MM:SS" as a local date and time, or nothing when malformed.
std::optional<LocalTime> parse_start(const std::string& text);

}  // namespace hv::sim
