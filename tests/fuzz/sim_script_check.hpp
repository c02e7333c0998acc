// What must hold for any input to the horavant-sim script and --start parsers; shared
// by the libFuzzer target and the random-input test.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "sim_script.hpp"

namespace hv::sim {

// Empty when all is well, else the rule that broke.
inline std::string check_script_input(std::string_view data) {
  // The cast to unsigned char keeps bytes from 0x80 up, as in UTF-8 names quoted back, from
  // counting as negative and so as control characters where char is signed.
  const auto clean = [](const std::string& message) {
    return message.size() <= 600 && std::none_of(message.begin(), message.end(), [](char c) {
             return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
  };
  const int lines = static_cast<int>(std::count(data.begin(), data.end(), '\n')) + 1;

  // The first line doubles as a --start value.
  std::string why;
  // Without a newline find gives npos, and substr then takes the whole input.
  const std::string first(data.substr(0, data.find('\n')));
  const auto start = parse_start(first, &why);
  if (!start && !clean(why)) return "--start message too long or not clean: " + why;
  if (start && (start->year < 1980 || start->year > 9999 || start->month < 1 || start->month > 12 || start->day < 1 ||
                start->day > 31 || start->hour > 23 || start->minute > 59 || start->second > 59)) {
    return "--start accepted " + first;
  }

  std::vector<Command> commands;
  try {
    commands = parse_script(std::string(data));
  } catch (const ParseError& e) {
    // A refused script is a valid outcome: only the error's line and message are checked, and
    // there is nothing to plan.
    if (e.line < 1 || e.line > lines) return "bad line number " + std::to_string(e.line);
    if (!clean(e.what)) return "message too long or not clean: " + e.what.substr(0, 200);
    return {};
  }
  int line = 0;
  for (const Command& c : commands) {
    // Strictly rising lines also mean at most one command per line; times may still go back here,
    // as only the plan is in time order.
    if (c.line <= line || c.line > lines) return "commands out of line order";
    line = c.line;
    if (c.at_ns < 0 || c.at_ns > max_time_s * 1'000'000'000) return "time out of range";
    // The bytes c2 9b are U+009B, a control character in UTF-8 that the bytewise test lets
    // through.
    if (c.kind == Command::Kind::shot &&
        (c.file.empty() || std::any_of(c.file.begin(), c.file.end(), [](char ch) {
          return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
        }) || c.file.find("\xc2\x9b") != std::string::npos)) {
      return "shot name with a control character";
    }
    if (c.kind == Command::Kind::mouse && (c.x < 0 || c.y < 0 || c.x >= 640 || c.y >= 480)) {
      return "mouse position outside every screen";
    }
  }
  try {
    // Most inputs have no valid start in their first line; the default time lets their commands be
    // planned too.
    const Plan plan = plan_run(commands, start ? *start : LocalTime{});
    for (std::size_t i = 0; i < plan.commands.size(); ++i) {
      // A command exactly at the end is allowed, as are equal times below.
      if (plan.commands[i].at_ns > plan.end_ns) return "a command after the end";
      if (i > 0 && plan.commands[i].at_ns < plan.commands[i - 1].at_ns) return "plan out of time order";
      if (plan.commands[i].kind == Command::Kind::end) return "an end inside the plan";
    }
  } catch (const ParseError& e) {
    if (e.line < 1 || e.line > lines) return "bad line number in the plan " + std::to_string(e.line);
    if (!clean(e.what)) return "plan message too long or not clean: " + e.what.substr(0, 200);
  }
  return {};
}

}  // namespace hv::sim
