// The horavant program on the real machine.
#include "frame/program.hpp"
#include "frame/window_icon.hpp"
#include "host/sdl/sdl_host.hpp"

int main() {
  hv::SdlHost host(hv::AppIdentity{hv::program_name, hv::window_icon_rgba, hv::window_icon_size});
  return hv::run_program(host, hv::horavant_program());
}
