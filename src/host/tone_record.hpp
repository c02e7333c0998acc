// A tone as the program sounded it, the one record every host keeps of its tones.
#pragma once

#include <cstdint>

namespace hv {

struct ToneRecord {
  std::int64_t start_ns = 0;  // switched on (monotonic nanoseconds)
  std::int64_t end_ns = -1;   // switched off; -1 while sounding
  double hz = 0;
  // Where a host with an audio stream placed it: sample frames since the stream
  // started (-1: not placed), and when its first sample went to the device.
  double on_frame = -1, off_frame = -1;
  std::int64_t sounded_ns = -1;
};

}  // namespace hv
