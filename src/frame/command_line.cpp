/*
 * Turns the program's arguments into a CommandLine: an action with the start options, or an error
 * with its one-line message. parse_command_line walks the arguments once from left to right, hands
 * options with a value to read_value and looks the others up in a table of flags. The first
 * argument it can't take ends the walk, while clashes between options are looked for only after
 * the last one, so their order doesn't matter. The same table supplies the flag lines of the help
 * text, and its rows marked as the program's own also serve read_program_option and
 * program_options_help.
 */
#include "frame/command_line.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>

#include "frame/program.hpp"
#include "seam/quoted.hpp"

namespace hv {

// The parser fills the options inside its own CommandLine and does not touch this object.
StartOptions start_options;

namespace {

// One flag without a value. The pointer to member lets a constant row name a field of whichever
// StartOptions object is being filled.
struct Option {
  const char* name;
  bool StartOptions::*flag;
  const char* help;
  bool program;  // shapes the program's start, not only the window
};

// The order here is the order in the help text. A new row is at once parsed and listed; with
// program set to true, read_program_option accepts it too.
constexpr Option options[] = {
    {"--clock", &StartOptions::straight_to_clock, "start straight into the clock, without title screen and notice",
     true},
    {"--date", &StartOptions::show_date, "show the date under the dial (Datum einblenden)", true},
    {"--digital", &StartOptions::show_digital, "show the time of day as text too (Digitalzeit aktiv)", true},
    {"--tick", &StartOptions::tick_on, "tick at the seconds 14, 29, 44 and 59 (Ticken an)", true},
    {"--chime", &StartOptions::chime_on, "sound a chime when an hour begins (Stundenschlag an)", true},
    {"--fullscreen", &StartOptions::full_screen, "start in full screen", false},
    {"--on-top", &StartOptions::on_top, "keep the window above other windows", false},
    {"--frameless", &StartOptions::frameless, "no window frame; the middle button or Alt+left button drags", false},
    {"--root", &StartOptions::saver_window, "draw into the screen saver's window (XSCREENSAVER_WINDOW)",
     false},
};

// The options with a value, and how help shows them.
constexpr const char* value_options[] = {"--tz", "--geometry", "--monitor", "--window-id"};

// Kept in step with value_options by hand: a name added there needs its lines here and its own
// branch in read_value.
constexpr const char* value_options_help =
    "  --tz ZONE     the clock, date and chime in that time zone (Asia/Tokyo, UTC)\n"
    "  --geometry WxH+X+Y  the window's size and place at the start (or WxH, +X+Y;\n"
    "                -X and -Y count from the right and bottom; at least 320x240)\n"
    "  --monitor N   full screen and the window on monitor N (1: the first)\n"
    "  --window-id ID  draw into that window of another program, as a screen saver\n"
    "                does (an id such as 0x2a00007 or 44040199)\n";

constexpr const char* see_help = "; see 'horavant --help'";

// The limit of nine digits keeps number() within an int, as 999999999 is below 2147483647. An
// empty text is refused, which also catches a missing half such as "640x".
bool digits(std::string_view s) {
  return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs a text that digits() has accepted, since it checks neither the characters nor overflow.
// "480" runs through 4, 48 and 480.
int number(std::string_view s) {
  return std::accumulate(s.begin(), s.end(), 0, [](int n, char c) { return n * 10 + (c - '0'); });
}

// WxH+X+Y, WxH or +X+Y as X11 has them; a sign before each offset.
std::string read_geometry(std::string_view text, StartOptions::Geometry& g) {
  const char* form = " (WxH+X+Y, WxH or +X+Y, such as 640x480+20+20)";
  std::string_view rest = text;
  // The first sign parts size from place: "640x480+20+20" gives "640x480" and "+20+20". Without a
  // sign the whole text is the size; with a sign in front the size is empty and is skipped.
  const std::size_t sign = rest.find_first_of("+-");
  const std::string_view size = rest.substr(0, sign);
  if (!size.empty()) {
    const std::size_t x = size.find_first_of("xX");
    if (x == std::string_view::npos || !digits(size.substr(0, x)) || !digits(size.substr(x + 1))) return form;
    g.sized = true;
    g.w = number(size.substr(0, x));
    g.h = number(size.substr(x + 1));
    if (g.w < 320 || g.h < 240) return " (the window is at least 320x240)";
    if (g.w > 16384 || g.h > 16384) return " (the window is at most 16384x16384)";
  }
  if (sign != std::string_view::npos) {
    rest = rest.substr(sign);
    // The search starts behind the first sign. In "+20-30" the second is at 3, so x is 20 from the
    // left and y is 30 from the bottom. "+-5" leaves no digits between the signs and is refused.
    const std::size_t second = rest.find_first_of("+-", 1);
    if (second == std::string_view::npos || !digits(rest.substr(1, second - 1)) || !digits(rest.substr(second + 1)))
      return form;
    g.placed = true;
    g.from_right = rest[0] == '-';
    g.from_bottom = rest[second] == '-';
    g.x = number(rest.substr(1, second - 1));
    g.y = number(rest.substr(second + 1));
    if (g.x > 32767 || g.y > 32767) return " (a place is at most 32767 pixels from the edge)";
  }
  // An empty text has set neither flag and is refused here. An empty result means success.
  return g.sized || g.placed ? "" : form;
}

// The one-line refusal of a value, with why in parentheses.
std::string refused(const char* what, const std::string& value, const std::string& why) {
  return std::string("horavant: bad ") + what + " " + in_quotes(value) + why + see_help;
}

// Sets the option name (one of value_options) to value; the refusal when it is wrong.
std::string read_value(const std::string& name, const std::string& value, StartOptions& into, ZoneCheck zone_check) {
  if (name == "--tz") {
    // The reason is empty when the zone is accepted. Without a zone_check only an empty name is
    // refused.
    const std::string why = zone_check ? zone_check(value) : value.empty() ? "no zone named" : "";
    if (!why.empty()) return "horavant: " + zone_refused(value, why) + see_help;
    into.time_zone = value;
  } else if (name == "--geometry") {
    // Read into a fresh object, because read_geometry may have filled some fields before it
    // refuses. It also means a repeated --geometry replaces the earlier one whole, rather than
    // adding a place to its size.
    StartOptions::Geometry g;
    const std::string why = read_geometry(value, g);
    if (!why.empty()) return refused("geometry", value, why);
    into.geometry = g;
  } else if (name == "--monitor") {
    // digits() must come first, as number() relies on it. Refusing 0 leaves that value free to
    // mean that no monitor was named, which parse_command_line tests for.
    if (!digits(value) || number(value) < 1 || number(value) > 64) return refused("monitor", value, " (1 is the first)");
    into.monitor = number(value);
  } else {
    // Takes whichever name is left, which is --window-id as long as the branches above cover the
    // rest of value_options.
    if (!read_window_id(value, into.window_id)) {
      return refused("window id", value, " (a window's number, such as 0x2a00007 or 44040199)");
    }
  }
  return "";
}

std::string option_line(const char* name, const char* help) {
  std::string shown = name;
  // Pads and also cuts to 14 characters, so a longer name would lose its end and one of exactly 14
  // would touch its help. "--fullscreen" has 12 and keeps two blanks.
  shown.resize(14, ' ');
  return "  " + shown + help + "\n";
}

}  // namespace

bool read_program_option(const std::string& arg, StartOptions& into) {
  // The whole argument must match, and rows that shape only the window are passed over, so
  // "--fullscreen" gives false and leaves into unchanged.
  const auto it = std::find_if(std::begin(options), std::end(options),
                               [&arg](const Option& o) { return o.program && arg == o.name; });
  if (it == std::end(options)) return false;
  into.*it->flag = true;
  return true;
}

std::string program_options_help() {
  std::string text;
  for (const Option& o : options) {
    if (o.program) text += option_line(o.name, o.help);
  }
  return text;
}

// Decimal, or hexadecimal after 0x or 0X; 0x2a00007 and 44040199 give the same id. The id is
// written only on success.
bool read_window_id(const std::string& text, unsigned long& id) {
  // A bare "0x" is too short to count as hexadecimal and then fails as decimal at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view body = std::string_view(text).substr(hex ? 2 : 0);
  // Ten digits stay below 2 to the power 40 even in hexadecimal, so n can't overflow before the
  // range check.
  if (body.empty() || body.size() > 10) return false;
  unsigned long long n = 0;
  for (const char c : body) {
    const int d = c >= '0' && c <= '9'                ? c - '0'
                  : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                  : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                      : -1;
    if (d < 0) return false;
    n = n * (hex ? 16 : 10) + static_cast<unsigned>(d);
  }
  // X11's resource ids have 29 bits.
  if (n == 0 || n > 0x1FFFFFFFu) return false;
  id = static_cast<unsigned long>(n);
  return true;
}

// Carries neither the program's name nor the pointer to the help; read_value adds both.
std::string zone_refused(const std::string& zone, const std::string& why) {
  return "unknown time zone " + in_quotes(zone) + " (" + why + ")";
}

CommandLine parse_command_line(const std::vector<std::string>& args, ZoneCheck zone_check) {
  CommandLine line;
  bool help = false, version = false, options_ended = false;
  // Returns a copy of line, so an error still carries the options read before it.
  const auto fail = [&line](std::string error) {
    line.action = CommandLine::Action::error;
    line.error = std::move(error);
    return line;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_ended) {
      // Only the part before the first '=' is compared, so "--tz=UTC" is found as "--tz". Flags
      // are matched by the whole argument further down, which makes "--clock=1" an unknown option.
      const std::string name = arg.substr(0, arg.find('='));
      if (std::find(std::begin(value_options), std::end(value_options), name) != std::end(value_options)) {
        const bool joined = name.size() < arg.size();
        if (!joined && i + 1 == args.size()) return fail("horavant: " + name + " needs a value" + see_help);
        // The separate form takes the next argument whatever it looks like: "--tz --clock" reads
        // "--clock" as the zone. The increment keeps the loop from reading the value again as an
        // option. "--tz=" passes on an empty value.
        const std::string value = joined ? arg.substr(name.size() + 1) : args[++i];
        std::string error = read_value(name, value, line.options, zone_check);
        if (!error.empty()) return fail(std::move(error));
        continue;
      }
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      if (arg == "--help" || arg == "-h") {
        help = true;
        continue;
      }
      if (arg == "--version") {
        version = true;
        continue;
      }
      const auto flag = std::find_if(std::begin(options), std::end(options),
                                     [&arg](const Option& o) { return arg == o.name; });
      if (flag != std::end(options)) {
        line.options.*flag->flag = true;
        continue;
      }
    }
    // No argument is taken as an operand, so whatever gets here is refused, including everything
    // after "--". A lone "-" is called an argument, not an option.
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    return fail(std::string("horavant: ") + (option ? "unknown option " : "unexpected argument ") + in_quotes(arg) +
                see_help);
  }
  // Another program's window has its own place, size and frame.
  const StartOptions& o = line.options;
  // Window id 0 means none was given, which holds because read_window_id refuses 0.
  const bool foreign = o.window_id != 0 || o.saver_window;
  if (o.window_id != 0 && o.saver_window) return fail("horavant: --window-id and --root name two windows" + std::string(see_help));
  if (foreign && (o.full_screen || o.geometry.sized || o.geometry.placed || o.on_top || o.frameless || o.monitor != 0)) {
    return fail(std::string("horavant: ") + (o.window_id != 0 ? "--window-id" : "--root") +
                " draws into another program's window: no --fullscreen, --geometry, --on-top, --frameless "
                "or --monitor with it" + see_help);
  }
  // Set only now, so a wrong argument or a clash wins over --help wherever it stands. Help wins
  // over version when both are given.
  if (help) {
    line.action = CommandLine::Action::help;
  } else if (version) {
    line.action = CommandLine::Action::version;
  }
  return line;
}

// Only the flag lines follow the table; the keys, menus and environment are fixed text to be
// changed by hand with what they describe. The escaped bytes are an o with umlaut in UTF-8.
std::string usage_text() {
  std::string text =
      "Usage: horavant [OPTION]...\n"
      "An analog desk clock in a window that can go full screen; its texts are German.\n"
      "Without options it opens at its title screen with every option off, and the\n"
      "menu bar (F1) starts the clock.\n"
      "\n"
      "Options:\n";
  for (const Option& o : options) text += option_line(o.name, o.help);
  text += value_options_help;
  text +=
      "  -h, --help    show this help and exit\n"
      "      --version show the name and version and exit\n"
      "  --            end of the options\n"
      "\n"
      "Keys:\n"
      "  any key       on the title screen: on to the settings and the menu bar\n"
      "  F1            open the first menu\n"
      "  cursor keys   Left, Right: the previous or next menu; Up, Down: the entry\n"
      "  Enter         choose the highlighted entry\n"
      "  Esc, Del      close the menu; with --clock, Esc in the clock ends the program\n"
      "  F11, Alt+Enter switch between window and full screen\n"
      "  Ctrl+Q        end the program, as closing the window does\n"
      "  any key       in the running clock: start the program again, as the command\n"
      "                line asked (Esc and Ctrl+Q as above)\n"
      "\n"
      "Menus:\n"
      "  Horavant      Programmstart: start the clock; Einst.l\xc3\xb6schen: all options\n"
      "                off; Programmende: quit\n"
      "  Einstellung   Datum einblenden: show the date; Digitalzeit aktiv: show the\n"
      "                time as text too\n"
      "  Sound         Ticken an: a tick every quarter minute; Stundenschlag an: a\n"
      "                chime when an hour begins\n"
      "  Infos         Version: the about box\n"
      "\n"
      "Environment:\n"
      "  TZ            the time zone without --tz, as TZ=Asia/Tokyo horavant; a zone\n"
      "                the C library does not know is taken for UTC, unlike --tz\n"
      "  XSCREENSAVER_WINDOW  the window --root draws into, set by the screen saver\n"
      "\n"
      "See man horavant for the whole story.\n";
  return text;
}

std::string version_text() { return std::string(program_name) + " " + HV_VERSION + "\n"; }

}  // namespace hv
