#include "sim_script.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "machine/pc_keys.hpp"

namespace hv::sim {

namespace {

bool parse_time(const std::string& s, std::int64_t& ns) {
  if (s.empty()) return false;
  std::size_t digits = 0, points = 0;
  for (const char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
    else if (c == '.') ++points;
    else return false;
  }
  if (digits == 0 || points > 1) return false;
  const double seconds = std::strtod(s.c_str(), nullptr);
  if (!(seconds < 1e9)) return false;
  ns = static_cast<std::int64_t>(std::llround(seconds * 1e9));
  return true;
}

bool parse_int(const std::string& s, int& v) {
  if (s.empty() || s.size() > 7) return false;
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  }
  v = std::atoi(s.c_str());
  return true;
}

}  // namespace

std::vector<Command> parse_script(const std::string& text) {
  std::vector<Command> commands;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) {
      // A '#' at the start of a word begins a comment, except where it is the key typed.
      const bool key_name = tokens.size() == 2 && tokens[1] == "key";
      if (w[0] == '#' && !key_name) break;
      tokens.push_back(w);
    }
    if (tokens.empty()) continue;
    auto fail = [number](const std::string& what) { throw ParseError{number, what}; };
    Command c;
    c.line = number;
    if (!parse_time(tokens[0], c.at_ns)) fail("'" + tokens[0] + "' is not a time in seconds");
    if (tokens.size() < 2) fail("a command must follow the time");
    const std::string& verb = tokens[1];
    const std::size_t args = tokens.size() - 2;
    if (verb == "key") {
      if (args != 1) fail("key takes one key name");
      const std::string& name = tokens[2];
      if (name == "CtrlBreak") {
        c.kind = Command::Kind::break_request;
      } else if (auto k = name.size() == 1 ? pc_key_typing(name[0]) : pc_key_named(name)) {
        c.kind = Command::Kind::key;
        c.ch = k->ch;
        c.scan = k->scan;
      } else {
        fail("unknown key '" + name + "'");
      }
    } else if (verb == "mouse") {
      if (args != 3) fail("mouse takes X Y BUTTONS");
      c.kind = Command::Kind::mouse;
      if (!parse_int(tokens[2], c.x) || !parse_int(tokens[3], c.y)) fail("mouse position must be two whole numbers");
      const std::string& b = tokens[4];
      if (b == "none") c.buttons = 0;
      else if (b == "left") c.buttons = button_left;
      else if (b == "right") c.buttons = button_right;
      else if (b == "both") c.buttons = button_left | button_right;
      else fail("buttons must be none, left, right or both, not '" + b + "'");
    } else if (verb == "shot") {
      if (args != 1) fail("shot takes one file name");
      c.kind = Command::Kind::shot;
      c.file = tokens[2];
    } else if (verb == "end") {
      if (args != 0) fail("end takes nothing");
      c.kind = Command::Kind::end;
    } else {
      fail("unknown command '" + verb + "'");
    }
    commands.push_back(c);
  }
  return commands;
}

std::optional<LocalTime> parse_start(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return std::nullopt;
  }
  static const int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > month_days[mo - 1] || h > 23 || mi > 59 ||
      s > 59 || h < 0 || mi < 0 || s < 0) {
    return std::nullopt;
  }
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return std::nullopt;
  LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

}  // namespace hv::sim
