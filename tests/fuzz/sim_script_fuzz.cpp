// libFuzzer target: the horavant-sim script and --start parsers (scripts/ci-fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sim_script_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = hv::sim::check_script_input({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
