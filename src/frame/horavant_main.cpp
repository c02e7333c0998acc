// The horavant program on the real machine.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "seam/quoted.hpp"
#include "frame/window_icon.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/time_zone.hpp"

namespace {

// Help and version go to standard output; a write that fails (a full disk, a closed
// pipe) is said, not passed over.
int print(const std::string& text, const char* what) {
  // Cleared first, so that an errno left by an earlier call is not given as the cause; EIO stands
  // in when the failed write sets none.
  errno = 0;
  // fputs may only fill the buffer; the flush brings a full disk to light while the exit code can
  // still be 1.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "horavant: cannot write the %s: %s\n", what, std::strerror(error));
    return 1;
  }
  return 0;
}

}  // namespace

// A refused argument, window id or monitor ends with 2, a failed write of help or version with 1;
// a run ends with run_program's code.
int main(int argc, char** argv) {
  // Read before anything opens, so that --help and a wrong argument need no display.
  const hv::CommandLine line = hv::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), hv::time_zone_problem);
  switch (line.action) {
    case hv::CommandLine::Action::help: return print(hv::usage_text(), "help");
    case hv::CommandLine::Action::version: return print(hv::version_text(), "version");
    case hv::CommandLine::Action::error: std::fprintf(stderr, "%s\n", line.error.c_str()); return 2;
    case hv::CommandLine::Action::run: break;
  }
  // Set before run_program, whose start_up reads the panel's options and the way straight to the
  // clock from it.
  hv::start_options = line.options;
  if (!line.options.time_zone.empty()) hv::use_time_zone(line.options.time_zone);
  const hv::StartOptions& o = line.options;
  hv::WindowStart start;
  start.w = o.geometry.sized ? o.geometry.w : 0;
  start.h = o.geometry.sized ? o.geometry.h : 0;
  start.placed = o.geometry.placed;
  start.x = o.geometry.x;
  start.y = o.geometry.y;
  start.from_right = o.geometry.from_right;
  start.from_bottom = o.geometry.from_bottom;
  start.on_top = o.on_top;
  start.frameless = o.frameless;
  // The command line counts monitors from 1, the window's start from 0: 2 becomes 1. Both 1 and 0
  // (not asked for) become 0, so the check below reads o.monitor.
  start.monitor = o.monitor > 0 ? o.monitor - 1 : 0;
  start.foreign = o.window_id;
  if (o.saver_window) {
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    if (named == nullptr || *named == '\0') {
      std::fprintf(stderr, "horavant: --root: XSCREENSAVER_WINDOW is not set (the screen saver sets it)\n");
      return 2;
    }
    // Writes into start.foreign, so this id takes the place of one from --window-id.
    if (!hv::read_window_id(named, start.foreign)) {
      std::fprintf(stderr, "horavant: --root: bad window id %s in XSCREENSAVER_WINDOW\n", hv::in_quotes(named).c_str());
      return 2;
    }
  }
  // Another program's window shows the clock alone, as --clock does.
  if (start.foreign != 0) hv::start_options.straight_to_clock = true;
  hv::SdlHost host(hv::AppIdentity{hv::program_words().name, hv::window_icon_rgba, hv::window_icon_size,
                                   o.full_screen, hv::program_words().command, start});
  // Checked only now, since the count comes from the host. With two monitors, 3 is refused; a
  // negative count refuses nothing.
  if (o.monitor > 0) {
    const int monitors = host.monitor_count();
    if (monitors >= 0 && o.monitor > monitors) {
      std::fprintf(stderr, "horavant: bad monitor '%d' (there %s %d); see 'horavant --help'\n", o.monitor,
                   monitors == 1 ? "is" : "are", monitors);
      return 2;
    }
  }
  return hv::run_program(host, hv::horavant_program());
}
