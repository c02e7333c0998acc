#include "sim_script.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace hv::sim {

namespace {

struct KeyCode {
  std::uint8_t ch, scan;
};

// Scan codes of the printable characters on a US keyboard; shifted characters share
// the key of their unshifted partner.
std::optional<KeyCode> printable_key(char c) {
  static const std::string rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const std::string shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const std::uint8_t first_scan[] = {2, 16, 30, 43};
  if (c == ' ') return KeyCode{32, 57};
  for (int r = 0; r < 4; ++r) {
    for (const std::string* set : {&rows[r], &shifted[r]}) {
      const std::size_t i = set->find(c);
      if (i != std::string::npos) {
        return KeyCode{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(first_scan[r] + i)};
      }
    }
  }
  return std::nullopt;
}

const std::map<std::string, KeyCode>& named_keys() {
  static const std::map<std::string, KeyCode> keys = {
      {"F1", {0, 59}},    {"F2", {0, 60}},     {"F3", {0, 61}},       {"F4", {0, 62}},      {"F5", {0, 63}},
      {"F6", {0, 64}},    {"F7", {0, 65}},     {"F8", {0, 66}},       {"F9", {0, 67}},      {"F10", {0, 68}},
      {"Enter", {13, 28}}, {"Esc", {27, 1}},   {"Space", {32, 57}},   {"Tab", {9, 15}},     {"Backspace", {8, 14}},
      {"Del", {0, 83}},   {"Ins", {0, 82}},    {"Home", {0, 71}},     {"End", {0, 79}},     {"PgUp", {0, 73}},
      {"PgDn", {0, 81}},  {"Up", {0, 72}},     {"Down", {0, 80}},     {"Left", {0, 75}},    {"Right", {0, 77}},
      {"ae", {132, 40}},  {"oe", {148, 39}},   {"ue", {129, 26}},
  };
  return keys;
}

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

// "+N" or "-N", whole seconds; the sign says which way the clock is set.
bool parse_jump(const std::string& s, std::int64_t& v) {
  if (s.size() < 2 || s.size() > 13 || (s[0] != '+' && s[0] != '-')) return false;
  std::int64_t n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    n = n * 10 + (s[i] - '0');
  }
  v = s[0] == '-' ? -n : n;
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
      } else if (auto it = named_keys().find(name); it != named_keys().end()) {
        c.kind = Command::Kind::key;
        c.ch = it->second.ch;
        c.scan = it->second.scan;
      } else if (auto k = name.size() == 1 ? printable_key(name[0]) : std::nullopt) {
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
    } else if (verb == "clock") {
      if (args != 1 || !parse_jump(tokens[2], c.clock_s)) fail("clock takes +SECONDS or -SECONDS, such as +3600");
      c.kind = Command::Kind::clock;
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
