// The horavant program in the browser: the same program on the page's host.
#include "frame/program.hpp"
#include "host/web/web_host.hpp"
#include "machine/machine.hpp"

int main() {
  // Outlives main: the page's audio stream may still ask it for samples.
  static hv::WebHost host;
  const int code = hv::run_program(host, hv::horavant_program());
  // The page goes on showing the screen as the program left it.
  hv::present_screen();
  host.ended(code);
  return code;
}
