// Ends a program on the simulated host in the way the argument names, so that the
// exit code and standard output can be checked on a real process.
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/sim/sim_host.hpp"
#include "ui/ui.hpp"

namespace {
const char* what = "";
int error_number = 0;
void entry() {
  if (std::strcmp(what, "error") == 0) hv::runtime_error(error_number);
  if (std::strcmp(what, "oom") == 0) throw std::bad_alloc{};
  if (std::strcmp(what, "mode") == 0) hv::set_screen_mode(16);
  hv::end_program();
}
void reset() {}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  what = argv[1];
  if (argc > 2) error_number = std::atoi(argv[2]);
  hv::SimHost host;
  if (std::strcmp(what, "mode") == 0) host.set_display_available(false);
  return hv::run_program(host, hv::Program{entry, reset, nullptr, "Horavant"});
}
