// The horavant program in the browser: the same program on the page's host. The
// page gives its URL options as command-line arguments ("?clock&date" as "--clock
// --date"), read by the command line's own parser.
#include <cstdio>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "host/web/web_host.hpp"
#include "host/web/web_page.hpp"
#include "machine/machine.hpp"

namespace {

// A zone is one the browser knows; the page's clock follows it from then on.
std::string page_zone(const std::string& zone) {
  return hv::page_use_time_zone(zone) ? "" : "the browser knows no such zone";
}

// The window's own options, which a page has no use for.
bool window_only(const std::string& arg) {
  for (const char* name : {"--geometry", "--on-top", "--frameless", "--monitor", "--window-id", "--root"}) {
    if (arg.rfind(name, 0) == 0) return true;
  }
  return false;
}

// The options the command line knows; each other one is left out with a line in the
// browser's console, since a link cannot be told to correct itself. An unknown zone
// leaves the clock in the browser's own.
hv::StartOptions url_options(const std::vector<std::string>& args) {
  std::vector<std::string> known;
  for (const std::string& arg : args) {
    if (!window_only(arg) && hv::parse_command_line({arg}, page_zone).action == hv::CommandLine::Action::run) {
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
