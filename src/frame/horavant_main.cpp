// The horavant program on the real machine.
#include "frame/program.hpp"
#include "platform/sdl_host.hpp"

int main() {
  hv::SdlHost host;
  return hv::run_program(host, hv::horavant_program());
}
