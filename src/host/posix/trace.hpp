// For measurements: with HORAVANT_TRACE=FILE the window host appends one line per
// presented frame and per speaker switch, stamped with CLOCK_MONOTONIC nanoseconds:
// "present NS PIXELS" (PIXELS: the screen pixels it carried), "tone-on NS HZ",
// "tone-off NS", and "underruns NS N" when the speaker's stream has fallen behind its
// device N times in all. Off (one test per call) otherwise.
// Only a plain file on a file system that keeps files is taken (not /proc or /sys),
// opened without waiting and without following a link, the user's own and not in a
// folder anyone may write in without the sticky bit; anything else is named once on
// standard error and the trace stays off. A line that cannot be written (a full disk, the file-size limit)
// ends the trace the same way; the clock goes on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hv {

class HostTrace {
 public:
  explicit HostTrace(const std::string& program_name);
  ~HostTrace();
  HostTrace(const HostTrace&) = delete;
  HostTrace& operator=(const HostTrace&) = delete;

  bool on() const { return file_ != nullptr; }
  void present(std::int64_t ns, std::int64_t pixels);
  void tone_on(std::int64_t ns, double hz);
  void tone_off(std::int64_t ns);
  void underruns(std::int64_t ns, int total);

 private:
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::string program_name_, path_;  // the path as messages show it
  std::FILE* file_ = nullptr;
};

}  // namespace hv
