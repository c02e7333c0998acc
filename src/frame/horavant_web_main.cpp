// The horavant program in the browser: the same program on the page's host.
#include "frame/program.hpp"
#include "host/web/web_host.hpp"

int main() {
  // Outlives main: the page's audio stream may still ask it for samples.
  static hv::WebHost host;
  const int code = hv::run_program(host, hv::horavant_program());
  host.ended(code);
  return code;
}
