#include "frame/command_line.hpp"

#include "frame/program.hpp"

namespace hv {

StartOptions start_options;

namespace {

struct Option {
  const char* name;
  bool StartOptions::*flag;
  const char* help;
};

constexpr Option options[] = {
    {"--clock", &StartOptions::straight_to_clock, "start straight into the clock, without title screen and notice"},
    {"--date", &StartOptions::show_date, "show the date under the dial (Datum einblenden)"},
    {"--digital", &StartOptions::show_digital, "show the time of day as text too (Digitalzeit aktiv)"},
    {"--tick", &StartOptions::tick_on, "tick at the seconds 14, 29, 44 and 59 (Ticken an)"},
    {"--chime", &StartOptions::chime_on, "sound a chime when an hour begins (Stundenschlag an)"},
    {"--fullscreen", &StartOptions::full_screen, "start in full screen"},
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool help = false, version = false;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    bool known = false;
    for (const Option& o : options) {
      if (arg == o.name) {
        line.options.*o.flag = true;
        known = true;
      }
    }
    if (known) continue;
    line.action = CommandLine::Action::error;
    line.error = std::string("horavant: ") + (arg.size() > 1 && arg[0] == '-' ? "unknown option" : "unexpected argument") +
                 " '" + arg + "'; see 'horavant --help'";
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
      "A full-screen analog desk clock, all its texts in German.\n"
      "Without options it opens at its title screen with every option off, and the\n"
      "menu bar (F1) starts the clock.\n"
      "\n";
  for (const Option& o : options) {
    std::string name = o.name;
    name.resize(14, ' ');
    text += "  " + name + o.help + "\n";
  }
  text +=
      "  -h, --help    show this help and exit\n"
      "      --version show the name and version and exit\n"
      "\n"
      "A key in the running clock starts the program again as the command line asked.\n";
  return text;
}

std::string version_text() { return std::string(program_name) + " " + HV_VERSION + "\n"; }

}  // namespace hv
