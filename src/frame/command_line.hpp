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
  std::string time_zone;     // --tz: an IANA zone for the clock; empty: the system's (TZ)
  // For the window host: where and how its window starts.
  struct Geometry {
    bool sized = false, placed = false;
    int w = 0, h = 0;
    int x = 0, y = 0;                            // from the monitor's corner
    bool from_right = false, from_bottom = false;  // -X, -Y: to the far edge
  } geometry;
  bool on_top = false;
  bool frameless = false;
  int monitor = 0;               // 1 = the first; 0: not asked for
  unsigned long window_id = 0;   // --window-id: drawn into this window of another program
  bool saver_window = false;     // --root: into the window XSCREENSAVER_WINDOW names
};

// What every start and restart of the program follows; the entry point sets it.
extern StartOptions start_options;

struct CommandLine {
  enum class Action { run, help, version, error };
  Action action = Action::run;
  StartOptions options;
  std::string error;  // for Action::error: one line, without its line end
};

// Why a time zone cannot be had (empty when it can): each host knows its zones.
using ZoneCheck = std::string (*)(const std::string& zone);

// The arguments after the program's name; "--" ends the options. An option's value
// follows it (--tz Asia/Tokyo) or its "=" (--tz=Asia/Tokyo). Without zone_check every
// zone is taken.
CommandLine parse_command_line(const std::vector<std::string>& args, ZoneCheck zone_check = nullptr);

// An X11 window's id, in decimal or as 0x and hex digits; false when it is none.
bool read_window_id(const std::string& text, unsigned long& id);

// The refusal of a time zone, with the reason zone_check gave, as its line tells it
// after the program's name.
std::string zone_refused(const std::string& zone, const std::string& why);

// The options that shape the program's start (--clock, --date, --digital, --tick,
// --chime), for every tool that runs the program: true when arg is one of them, then
// set in `into`. Their lines of help, each with its line end.
bool read_program_option(const std::string& arg, StartOptions& into);
std::string program_options_help();

// What --help and --version print, with their line ends.
std::string usage_text();
std::string version_text();

}  // namespace hv
