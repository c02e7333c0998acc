/*
 * Turns the text of a timed script into commands, and those commands into a checked plan of the
 * run. parse_script splits each line into words, reads the first as a time and fills one Command
 * according to the second. plan_run takes such commands, puts them in time order, cuts them at the
 * end of the run and follows the wall clock through its jumps. The clock's start is a date and
 * time such as parse_start reads from text. A fault in a script is thrown as a ParseError at the
 * first one found, whereas parse_start returns nothing and can give a reason.
 */
#include "sim_script.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "host/calendar.hpp"
#include "seam/pc_keys.hpp"

namespace hv::sim {

namespace {

enum class TimeWord { ok, not_a_time, too_late };

// Lets only digits and at most one point through to strtod, so signs, exponents, hex and "inf" are
// refused first. "1.5" gives 1500000000 ns, ".5" is accepted and "." is not, having no digit. ns
// is set only when the result is ok.
TimeWord parse_time(const std::string& s, std::int64_t& ns) {
  std::size_t digits = 0, points = 0;
  for (const char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
    else if (c == '.') ++points;
    else return TimeWord::not_a_time;
  }
  if (digits == 0 || points > 1) return TimeWord::not_a_time;
  const double seconds = std::strtod(s.c_str(), nullptr);
  // Must come before llround: a very long row of digits makes strtod return infinity, which fails
  // this test too. The largest time let through, 8.64e15 ns, fits in 64 bits and is still below
  // 2^53, where a double holds every whole number.
  if (!(seconds <= static_cast<double>(max_time_s))) return TimeWord::too_late;
  ns = static_cast<std::int64_t>(std::llround(seconds * 1e9));
  return TimeWord::ok;
}

bool parse_int(const std::string& s, int& v) {
  // Seven characters, sign included, keep the value within 9999999, so atoi cannot overflow an
  // int.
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
  // A sign and at most 12 digits, so n stays below 10^12 and the multiplication below cannot
  // overflow. The sign is required: "3600" is refused, "+3600" gives 3600.
  if (s.size() < 2 || s.size() > 13 || (s[0] != '+' && s[0] != '-')) return false;
  std::int64_t n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    n = n * 10 + (s[i] - '0');
  }
  v = s[0] == '-' ? -n : n;
  return true;
}

bool same_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// A key by its name in any case, or a single character as typed.
std::optional<Command> key_command(const std::string& name) {
  Command c;
  // Tested ahead of the key table because it yields a command kind of its own, with ch and scan
  // left at 0.
  if (same_name(name, "CtrlBreak")) {
    c.kind = Command::Kind::break_request;
    return c;
  }
  std::optional<PcKey> key;
  if (name.size() == 1) {
    key = pc_key_typing(name[0]);
  } else {
    for (const PcKey& k : named_pc_keys()) {
      // The search runs on after a match, so if two entries had the same name the later one would
      // win.
      if (same_name(name, k.name)) key = k;
    }
  }
  if (!key) return std::nullopt;
  c.kind = Command::Kind::key;
  c.ch = key->ch;
  c.scan = key->scan;
  return c;
}

// Builds the list for the unknown-key message once, on the first call. F keys are folded into a
// range that ends at the last one in the table; every other name carries its own leading ", ", so
// the pieces join without a special case.
const std::string& key_names() {
  static const std::string names = [] {
    std::string s, last_f;
    for (const PcKey& k : named_pc_keys()) {
      const bool f_key = k.name.size() > 1 && k.name[0] == 'F' && std::isdigit(static_cast<unsigned char>(k.name[1]));
      if (f_key) {
        last_f = k.name;
        continue;
      }
      s += ", " + std::string(k.name);
    }
    return "F1 to " + last_f + s + ", CtrlBreak or one character such as a";
  }();
  return names;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

std::vector<Command> parse_script(const std::string& text) {
  std::vector<Command> commands;
  // Editors on some systems begin a UTF-8 file with an invisible mark.
  std::istringstream lines(text.compare(0, byte_order_mark.size(), byte_order_mark) == 0
                               ? text.substr(byte_order_mark.size())
                               : text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // getline splits at LF only, and the CR of a CR LF pair is already gone, so a CR still here
    // lies inside the line. Without this check a CR-only script starting with a comment would be
    // taken as one long comment and do nothing.
    if (line.find('\r') != std::string::npos) throw ParseError{number, cr_line_ends};
    // Always throws, so the code after a call to it can rely on the condition that was checked.
    auto fail = [number](const std::string& what) { throw ParseError{number, what}; };
    const auto blank = [&line](std::size_t i) { return std::isspace(static_cast<unsigned char>(line[i])) != 0; };
    std::vector<std::string> tokens;
    for (std::size_t i = 0;;) {
      while (i < line.size() && blank(i)) ++i;
      if (i == line.size()) break;
      // A '#' at the start of a word begins a comment, except where it is the key typed.
      const bool key_name = tokens.size() == 2 && tokens[1] == "key";
      // In "1.5 key #" the '#' is the third word and is kept as the key; in "1.5 key a # note"
      // three words are already there, so it starts a comment. A '#' inside a word never gets here
      // and stays part of it.
      if (line[i] == '#' && !key_name) break;
      // A shot's file name in quotes may hold blanks (and # or the other quote).
      const bool file_name = tokens.size() == 2 && tokens[1] == "shot";
      if (file_name && (line[i] == '"' || line[i] == '\'')) {
        // Only the same quote character closes the name, so "it's.png" in double quotes keeps its
        // apostrophe. There is no escape character.
        const std::size_t close = line.find(line[i], i + 1);
        if (close == std::string::npos) fail(std::string("the file name's ") + line[i] + " is not closed");
        if (close + 1 < line.size() && !blank(close + 1)) {
          fail(std::string("a blank must follow the file name's closing ") + line[i]);
        }
        // An empty pair of quotes still adds a word, so it is reported below as an empty file name
        // and not as a missing one.
        tokens.push_back(line.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
      const std::size_t from = i;
      while (i < line.size() && !blank(i)) ++i;
      tokens.push_back(line.substr(from, i - from));
    }
    if (tokens.empty()) continue;
    Command c;
    c.line = number;
    switch (parse_time(tokens[0], c.at_ns)) {
      case TimeWord::ok: break;
      case TimeWord::not_a_time: fail(in_quotes(tokens[0]) + " is not a time in seconds"); break;
      case TimeWord::too_late: fail(in_quotes(tokens[0]) + " is beyond 100 days (8640000 s)"); break;
    }
    if (tokens.size() < 2) fail("a command must follow the time");
    const std::string& verb = tokens[1];
    const std::size_t args = tokens.size() - 2;
    if (verb == "key") {
      if (args != 1) fail("key takes one key name");
      const std::optional<Command> k = key_command(tokens[2]);
      if (!k) fail("unknown key " + in_quotes(tokens[2]) + "; the keys are " + key_names());
      // Copied field by field because c already holds this line's number and time, which assigning
      // the whole of *k would reset.
      c.kind = k->kind;
      c.ch = k->ch;
      c.scan = k->scan;
    } else if (verb == "mouse") {
      if (args != 3) fail("mouse takes X Y BUTTONS");
      c.kind = Command::Kind::mouse;
      // A signed number is accepted here, so "-1" gets the message about the screen and not the
      // one about whole numbers.
      if (!parse_int(tokens[2], c.x) || !parse_int(tokens[3], c.y)) fail("mouse position must be two whole numbers");
      // Outside every screen; where the run's screen is known only then, the run checks.
      if (c.x < 0 || c.y < 0 || c.x >= 640 || c.y >= 480) {
        fail("mouse position " + tokens[2] + " " + tokens[3] +
             " is outside the screen (640x350, or 640x480 in the clock)");
      }
      const std::string& b = tokens[4];
      if (b == "none") c.buttons = 0;
      else if (b == "left") c.buttons = button_left;
      else if (b == "right") c.buttons = button_right;
      else if (b == "both") c.buttons = button_left | button_right;
      else fail("buttons must be none, left, right or both, not " + in_quotes(b));
    } else if (verb == "clock") {
      // The count is tested first, since tokens[2] exists only when there is an argument.
      if (args != 1 || !parse_jump(tokens[2], c.clock_s)) fail("clock takes +SECONDS or -SECONDS, such as +3600");
      c.kind = Command::Kind::clock;
    } else if (verb == "shot") {
      if (args != 1) fail("shot takes one file name");
      c.kind = Command::Kind::shot;
      c.file = tokens[2];
      if (c.file.empty()) fail("the file name is empty");
      if (hv::holds_control(c.file)) {
        fail("the file name " + in_quotes(c.file) + " holds a control character");
      }
    } else if (verb == "end") {
      if (args != 0) fail("end takes nothing");
      c.kind = Command::Kind::end;
    } else {
      fail("unknown command " + in_quotes(verb));
    }
    commands.push_back(c);
  }
  return commands;
}

namespace {

// Counts years from March, so that a leap day is the last day of its year and needs no special
// case. For 1970-01-01, y becomes 1969, era 4, yoe 369 and doy 306, and days comes to 0. The
// division truncates, so y must not be negative after the adjustment.
std::int64_t epoch_seconds(int y, int mo, int d, int h, int mi, int sec) {
  // Days since 1970-01-01 in the proleptic Gregorian calendar.
  y -= mo <= 2 ? 1 : 0;
  const std::int64_t era = y / 400, yoe = y - era * 400;
  const std::int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days * 86400 + h * 3600 + mi * 60 + sec;
}

// Both limits are themselves allowed: plan_run refuses only what lies before the first or after
// the second.
const std::int64_t earliest_s = epoch_seconds(1980, 1, 1, 0, 0, 0);
const std::int64_t latest_s = epoch_seconds(9999, 12, 31, 23, 59, 59);

}  // namespace

Plan plan_run(std::vector<Command> commands, const LocalTime& start) {
  Plan plan;
  plan.commands = std::move(commands);
  // The sort must be stable, so that commands with the same time happen in the order they were
  // written. A shot written below an "end" of the same time therefore counts as coming after it.
  std::stable_sort(plan.commands.begin(), plan.commands.end(),
                   [](const Command& a, const Command& b) { return a.at_ns < b.at_ns; });
  // The first end in time order, which need not be the first in the file.
  const auto end = std::find_if(plan.commands.begin(), plan.commands.end(),
                                [](const Command& c) { return c.kind == Command::Kind::end; });
  int end_line = 0;
  if (end != plan.commands.end()) {
    plan.end_ns = end->at_ns;
    end_line = end->line;
    // Commands after the end never happen; a shot there is a mistake in the script.
    for (auto it = end + 1; it != plan.commands.end(); ++it) {
      if (it->kind == Command::Kind::shot) {
        throw ParseError{it->line, "the shot comes after the end of the run (line " + std::to_string(end_line) + ")"};
      }
    }
    // Removes the end command as well, so the plan holds no command of that kind; its time and
    // line were read above, before the erase invalidates the iterator.
    plan.commands.erase(end, plan.commands.end());
  } else if (!plan.commands.empty()) {
    // With no end command the run stops at the instant of its last command; an empty script leaves
    // both the end time and the line at 0.
    plan.end_ns = plan.commands.back().at_ns;
    end_line = plan.commands.back().line;
  }

  const std::int64_t start_s = epoch_seconds(start.year, start.month, start.day, start.hour, start.minute, start.second);
  // Fractions of a second are dropped: 1500000000 ns counts as 1 s.
  const auto wall = [start_s](std::int64_t at_ns, std::int64_t offset) { return start_s + at_ns / 1'000'000'000 + offset; };
  const std::string bounds = "the wall clock would leave 1980-01-01 00:00:00 to 9999-12-31 23:59:59";
  std::int64_t offset = 0;
  for (const Command& c : plan.commands) {
    if (c.kind != Command::Kind::clock) continue;
    // Checked before the jump as well as after. From a start at 23:59:50 on the last day, a jump
    // of -3600 at 20 s would land back in range, though the clock had already passed the limit.
    if (wall(c.at_ns, offset) > latest_s) throw ParseError{c.line, "the run would pass 9999-12-31 23:59:59 before this"};
    offset += c.clock_s;
    if (wall(c.at_ns, offset) < earliest_s || wall(c.at_ns, offset) > latest_s) throw ParseError{c.line, bounds};
  }
  // Covers the stretch from the last jump to the end of the run, which the loop does not look at.
  if (wall(plan.end_ns, offset) > latest_s) throw ParseError{end_line, "the run would pass 9999-12-31 23:59:59"};
  return plan;
}

std::optional<LocalTime> parse_start(const std::string& text, std::string* why) {
  const auto fail = [why](const std::string& reason) -> std::optional<LocalTime> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  static const std::string shape = "dddd-dd-dd dd:dd:dd";
  // The length is settled first, so the loop can index text safely; each 'd' in the shape stands
  // for a digit and any other character for itself.
  bool fits = text.size() == shape.size();
  for (std::size_t i = 0; fits && i < shape.size(); ++i) {
    fits = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i];
  }
  if (!fits) return fail("--start must be \"YYYY-MM-DD HH:MM:SS\" or now, not " + in_quotes(text));
  const auto field = [&text](std::size_t at, std::size_t n) { return std::atoi(text.substr(at, n).c_str()); };
  const int y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2), s = field(17, 2);
  static const int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const std::string what = "--start " + in_quotes(text) + ": ";
  // Only the lower limit needs a test, since four digits cannot exceed 9999.
  if (y < 1980) return fail(what + "the clock runs from 1980-01-01 00:00:00 to 9999-12-31 23:59:59");
  // Must precede the day check, which uses the month as an index into month_days.
  if (mo < 1 || mo > 12) return fail(what + "there is no month " + text.substr(5, 2));
  // The table gives February 29 days, so the 29th is refused separately outside leap years: 2000
  // has one, 2100 does not.
  if (d < 1 || d > month_days[mo - 1] || (mo == 2 && d == 29 && !leap)) {
    return fail(what + "there is no day " + text.substr(8, 2) + " in " + text.substr(0, 7));
  }
  if (h > 23 || mi > 59 || s > 59) return fail(what + "there is no time of day " + text.substr(11));
  return calendar_time(y, mo, d, h, mi, s, 0);
}

}  // namespace hv::sim
