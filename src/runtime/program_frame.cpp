#include "runtime/program_frame.hpp"

#include <cstdio>
#include <new>

#include "machine/machine.hpp"
#include "runtime/item_data.hpp"
#include "runtime/item_reader.hpp"
#include "seam/host.hpp"

namespace hv {

void restart_program() { throw RestartRequest{}; }

void end_program() { throw EndRequest{0}; }

namespace {

// The line printed for a run-time error, without its line end: the program's
// name, "Runtime Error" and the number.
std::string runtime_error_line(const std::string& name, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%c%03d", number < 0 ? '-' : ' ', number < 0 ? -number : number);
  return name + " Runtime Error " + digits;
}

}  // namespace

int run_program(Host& h, const Program& program) {
  try {
    attach_host(h);
    static const std::string no_data;
    set_item_data(program.data != nullptr ? *program.data : no_data);
    for (;;) {
      // A restart keeps the screen and the keys waiting in the queue.
      restore_items();
      program.reset_variables();
      try {
        program.entry();
        return 0;
      } catch (const RestartRequest&) {
        continue;
      }
    }
  } catch (const EndRequest& end) {
    std::fflush(stdout);
    return end.exit_code;
  } catch (const HostStop& stop) {
    std::fflush(stdout);
    return stop.exit_code;
  } catch (const RuntimeErrorStop& stop) {
    std::printf("%s\n", runtime_error_line(program.name, stop.number).c_str());
    std::fflush(stdout);
    return stop.number & 0xFF;
  } catch (const std::bad_alloc&) {
    std::printf("Out of Memory Error\r\n");
    std::fflush(stdout);
    return 255;
  }
}

}  // namespace hv
