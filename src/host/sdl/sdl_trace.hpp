// For measurements: with HORAVANT_TRACE=FILE the window host appends one line per
// presented frame and per speaker switch, stamped with CLOCK_MONOTONIC nanoseconds:
// "present NS", "tone-on NS HZ", "tone-off NS". Off (one test per call) otherwise.
#pragma once

#include <cstdint>
#include <cstdio>

namespace hv {

class HostTrace {
 public:
  HostTrace();
  ~HostTrace();
  HostTrace(const HostTrace&) = delete;
  HostTrace& operator=(const HostTrace&) = delete;

  bool on() const { return file_ != nullptr; }
  void present(std::int64_t ns);
  void tone_on(std::int64_t ns, double hz);
  void tone_off(std::int64_t ns);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace hv
