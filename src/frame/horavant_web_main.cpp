// The horavant program in the browser: the same program on the page's host. The
// page gives its URL options as command-line arguments ("?clock&date" as "--clock
// --date"), read by the command line's own parser.
#include <cstdio>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "host/web/web_host.hpp"
#include "machine/machine.hpp"

namespace {

// The options the command line knows; each other one is left out with a line in the
// browser's console, since a link cannot be told to correct itself.
hv::StartOptions url_options(const std::vector<std::string>& args) {
  std::vector<std::string> known;
  for (const std::string& arg : args) {
    if (hv::parse_command_line({arg}).action == hv::CommandLine::Action::run) {
      known.push_back(arg);
      continue;
    }
    std::string name = arg.substr(arg.rfind("--", 0) == 0 ? 2 : 0);
    if (name.size() > 60) name.replace(60, std::string::npos, "...");
    std::fprintf(stderr, "%s: unknown URL option '%s' ignored\n", hv::program_words().command, name.c_str());
  }
  return hv::parse_command_line(known).options;
}

}  // namespace

int main(int argc, char** argv) {
  hv::start_options = url_options(std::vector<std::string>(argv + 1, argv + argc));
  // Outlives main: the page's audio stream may still ask it for samples.
  static hv::WebHost host;
  if (hv::start_options.full_screen) host.full_screen_at_first_input();
  const int code = hv::run_program(host, hv::horavant_program());
  // The page goes on showing the screen as the program left it.
  hv::present_screen();
  host.ended(code);
  return code;
}
