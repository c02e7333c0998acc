// Start, restart and end of the program, and run-time errors.
#pragma once

#include <string>

#include "machine/run_time_error.hpp"

namespace hv {

class Host;

// Thrown to abandon everything in progress; only run_program catches these.
struct RestartRequest {};
struct EndRequest {
  int exit_code = 0;
};

[[noreturn]] void restart_program();
[[noreturn]] void end_program();

struct Program {
  void (*entry)();            // the program's first step
  void (*reset_variables)();  // every real to 0, every text empty, arrays removed
  const std::string* data = nullptr;  // what read_item reads
  const char* name = "";              // in the run-time error line
};

// Prepares the machine on the host and runs the program until it ends; returns the
// exit code. Prints the run-time error line or "Out of Memory Error" on standard
// output. A HostStop from the host ends it with the host's code.
int run_program(Host& host, const Program& program);

}  // namespace hv
