// The horavant program on the real machine.
#include <cstdio>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "frame/window_icon.hpp"
#include "host/sdl/sdl_host.hpp"

int main(int argc, char** argv) {
  // Read before anything opens, so that --help and a wrong argument need no display.
  const hv::CommandLine line = hv::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case hv::CommandLine::Action::help: std::fputs(hv::usage_text().c_str(), stdout); return 0;
    case hv::CommandLine::Action::version: std::fputs(hv::version_text().c_str(), stdout); return 0;
    case hv::CommandLine::Action::error: std::fprintf(stderr, "%s\n", line.error.c_str()); return 2;
    case hv::CommandLine::Action::run: break;
  }
  hv::start_options = line.options;
  hv::SdlHost host(
      hv::AppIdentity{hv::program_name, hv::window_icon_rgba, hv::window_icon_size, line.options.full_screen});
  return hv::run_program(host, hv::horavant_program());
}
