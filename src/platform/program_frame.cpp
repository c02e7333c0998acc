/*
 * Runs the program's entry in a loop and turns the exceptions that abandon it into a new round or
 * an exit code. A restart is caught inside the loop, while an end or an error is caught outside it
 * and so leaves it.
 */
#include "platform/program_frame.hpp"

#include <cstdio>
#include <new>

#include "platform/machine.hpp"
#include "platform/menu_bar.hpp"

namespace hv {

void restart_program() { throw RestartRequest{}; }

void end_program() { throw EndRequest{0}; }

void runtime_error(int number) { throw RuntimeErrorStop{number}; }

const char* runtime_error_line(int number) {
  // One shared buffer: the next call overwrites the line returned before. Number 7 is written as
  // 007 after a blank, -5 as -005.
  static char line[64];
  std::snprintf(line, sizeof line, "%s Runtime Error %c%03d", platform_name, number < 0 ? '-' : ' ',
                number < 0 ? -number : number);
  return line;
}

int run_program(Host& h, const Program& program) {
  try {
    attach_host(h);
    for (;;) {
      // A restart keeps the screen and the keys waiting in the queue.
      menu_reset_reading();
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
  } catch (const RuntimeErrorStop& stop) {
    std::printf("%s\n", runtime_error_line(stop.number));
    std::fflush(stdout);
    return stop.number & 0xFF;
  } catch (const std::bad_alloc&) {
    std::printf("Out of Memory Error\r\n");
    std::fflush(stdout);
    return 255;
  }
}

}  // namespace hv
