// The horavant program on the real machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "frame/window_icon.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/time_zone.hpp"

namespace {

// Help and version go to standard output; a write that fails (a full disk, a closed
// pipe) is said, not passed over.
int print(const std::string& text, const char* what) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "horavant: cannot write the %s: %s\n", what, std::strerror(error));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Read before anything opens, so that --help and a wrong argument need no display.
  const hv::CommandLine line = hv::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), hv::time_zone_problem);
  switch (line.action) {
    case hv::CommandLine::Action::help: return print(hv::usage_text(), "help");
    case hv::CommandLine::Action::version: return print(hv::version_text(), "version");
    case hv::CommandLine::Action::error: std::fprintf(stderr, "%s\n", line.error.c_str()); return 2;
    case hv::CommandLine::Action::run: break;
  }
  hv::start_options = line.options;
  if (!line.options.time_zone.empty()) hv::use_time_zone(line.options.time_zone);
  hv::SdlHost host(
      hv::AppIdentity{hv::program_name, hv::window_icon_rgba, hv::window_icon_size, line.options.full_screen});
  return hv::run_program(host, hv::horavant_program());
}
