// A run-time error: an operation that cannot be carried out stops the program at
// once; the program frame prints the error line and exits with the number.
#pragma once

namespace hv {

struct RuntimeErrorStop {
  int number = 0;
};

[[noreturn]] inline void runtime_error(int number) { throw RuntimeErrorStop{number}; }

}  // namespace hv
