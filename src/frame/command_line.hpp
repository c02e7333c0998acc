// The command line: how each start of the program begins. Without arguments it
// begins as it always has, at the title screen with every option off.
#pragma once

#include <string>
#include <vector>

namespace hv {

struct StartOptions {
  bool straight_to_clock = false;  // no title screen, curtain or start notice
  bool show_date = false;
  bool show_digital = false;
  bool tick_on = false;
  bool chime_on = false;
  bool full_screen = false;  // for the host: the window starts in full screen
};

// What every start and restart of the program follows; the entry point sets it.
extern StartOptions start_options;

struct CommandLine {
  enum class Action { run, help, version, error };
  Action action = Action::run;
  StartOptions options;
  std::string error;  // for Action::error: one line, without its line end
};

// The arguments after the program's name; "--" ends the options.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The options that shape the program's start (--clock, --date, --digital, --tick,
// --chime), for every tool that runs the program: true when arg is one of them, then
// set in `into`. Their lines of help, each with its line end.
bool read_program_option(const std::string& arg, StartOptions& into);
std::string program_options_help();

// What --help and --version print, with their line ends.
std::string usage_text();
std::string version_text();

}  // namespace hv
