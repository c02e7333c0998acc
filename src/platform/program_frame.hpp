// Start, restart and end of the program, and run-time errors.
#pragma once

namespace hv {

class Host;

// Thrown to abandon everything in progress; only run_program catches these.
struct RestartRequest {};
struct EndRequest {
  int exit_code = 0;
};
struct RuntimeErrorStop {
  int number = 0;
};

// The name in the run-time error line.
inline constexpr const char* platform_name = "Horavant";

[[noreturn]] void restart_program();
[[noreturn]] void end_program();
// Stops the program with the run-time error line and the error number as exit code.
[[noreturn]] void runtime_error(int number);

// The line printed for a run-time error, without its line end.
const char* runtime_error_line(int number);

struct Program {
  void (*entry)();            // the program's first step
  void (*reset_variables)();  // every real to 0, every text empty, arrays removed
};

// Prepares the machine on the host and runs the program until it ends; returns the
// exit code. Prints the run-time error line or "Out of Memory Error" on standard output.
int run_program(Host& host, const Program& program);

}  // namespace hv
