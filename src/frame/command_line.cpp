#include "frame/command_line.hpp"

#include <algorithm>
#include <iterator>

#include "frame/program.hpp"
#include "seam/quoted.hpp"

namespace hv {

StartOptions start_options;

namespace {

struct Option {
  const char* name;
  bool StartOptions::*flag;
  const char* help;
  bool program;  // shapes the program's start, not only the window
};

constexpr Option options[] = {
    {"--clock", &StartOptions::straight_to_clock, "start straight into the clock, without title screen and notice",
     true},
    {"--date", &StartOptions::show_date, "show the date under the dial (Datum einblenden)", true},
    {"--digital", &StartOptions::show_digital, "show the time of day as text too (Digitalzeit aktiv)", true},
    {"--tick", &StartOptions::tick_on, "tick at the seconds 14, 29, 44 and 59 (Ticken an)", true},
    {"--chime", &StartOptions::chime_on, "sound a chime when an hour begins (Stundenschlag an)", true},
    {"--fullscreen", &StartOptions::full_screen, "start in full screen", false},
};

std::string option_line(const char* name, const char* help) {
  std::string shown = name;
  shown.resize(14, ' ');
  return "  " + shown + help + "\n";
}

}  // namespace

bool read_program_option(const std::string& arg, StartOptions& into) {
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

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool help = false, version = false, options_ended = false;
  for (const std::string& arg : args) {
    if (!options_ended) {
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
      if (arg == "--fullscreen") {
        line.options.full_screen = true;
        continue;
      }
      if (read_program_option(arg, line.options)) continue;
    }
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    line.action = CommandLine::Action::error;
    line.error = std::string("horavant: ") + (option ? "unknown option " : "unexpected argument ") + in_quotes(arg) +
                 "; see 'horavant --help'";
    return line;
  }
  if (help) {
    line.action = CommandLine::Action::help;
  } else if (version) {
    line.action = CommandLine::Action::version;
  }
  return line;
}

std::string usage_text() {
  std::string text =
      "Usage: horavant [OPTION]...\n"
      "An analog desk clock in a window that can go full screen; its texts are German.\n"
      "Without options it opens at its title screen with every option off, and the\n"
      "menu bar (F1) starts the clock.\n"
      "\n"
      "Options:\n";
  for (const Option& o : options) text += option_line(o.name, o.help);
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
      "See man horavant for the whole story.\n";
  return text;
}

std::string version_text() { return std::string(program_name) + " " + HV_VERSION + "\n"; }

}  // namespace hv
