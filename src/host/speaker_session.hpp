// The speaker on an audio device that is open only while tones sound and for a short
// while after, since an open device wakes the process many times a second even when
// it plays nothing. The host opens and closes the device; this keeps the tones, the
// stream they are placed in, when the device may close, and when a tone may try
// again for a device that could not be had.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

#include "host/tone_record.hpp"
#include "host/tone_stream.hpp"

namespace hv {

class SpeakerSession {
 public:
  // How long a silent device stays open, unless the host says otherwise.
  static constexpr std::int64_t close_after_ns = 500'000'000;
  // Between tries at a device that could not be had: a failing try may take seconds
  // (a sound server that does not answer), so not at every tone.
  static constexpr std::int64_t retry_after_ns = 60'000'000'000;

  SpeakerSession(double rate, double level, std::int64_t latency_ns, std::int64_t close_after = close_after_ns)
      : close_after_(close_after), stream_(rate, level, latency_ns) {}

  // The device is opening at the rate: its first sample plays the latency after anchor_ns.
  void begin(std::int64_t anchor_ns, double rate);
  // The device opened later than the latency after the anchor: what was asked for
  // meanwhile has gone by unheard, so the stream starts again at now_ns, with the
  // tone that is on. Within the latency every switch keeps its place.
  void start_again_if_late(std::int64_t now_ns);
  // The device has closed.
  void end();
  bool is_open() const { return open_; }

  // No device could be had at now_ns: the tones keep their time silently, and a tone
  // retry_after later may try again. True at the first of a run of failures, when
  // the host says that there is no sound; the tries after it are quiet.
  bool no_device(std::int64_t now_ns);
  // The device is open; true when a try had failed before, when the host says that
  // sound is back.
  bool found_device();
  // Whether a tone at ns, with no device, may try to open one.
  bool may_try(std::int64_t ns) const { return !failed_ || ns >= retry_at_; }
  // For tests that cannot wait a minute.
  void set_retry_after(std::int64_t ns) { retry_after_ = ns; }
  bool sounding() const { return sounding_; }

  // While the device is open.
  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns);
  // True when the device should close now: silent for a while, and all played out.
  bool due_to_close(std::int64_t now_ns);
  // When due_to_close next has something to look at.
  std::int64_t next_service_ns() const {
    return open_ && !sounding_ ? next_service_ : std::numeric_limits<std::int64_t>::max();
  }
  bool played_out() const;
  // Times the stream fell behind the device (see ToneStream::underruns).
  int underruns() const {
    std::lock_guard lock(mutex_);
    return stream_.underruns();
  }
  // Set by begin; the device's callback may ask while it renders.
  double rate() const { return stream_.rate(); }

  // The device's callback: the next n samples, asked for at called_ns; reports the
  // tone whose start or end was placed in them.
  void render(std::int16_t* out, int n, std::int64_t called_ns, const std::function<void(const ToneRecord&)>& placed);

 private:
  bool open_ = false;
  bool sounding_ = false;
  double hz_ = 0;  // the pitch on, while sounding
  std::int64_t anchor_ns_ = 0;
  std::int64_t next_service_ = 0;
  std::int64_t close_after_;
  std::int64_t retry_after_ = retry_after_ns;
  bool failed_ = false;        // no device at the last try
  std::int64_t retry_at_ = 0;  // when a tone may try again
  mutable std::mutex mutex_;  // the stream, between the program and the audio thread
  ToneStream stream_;
};

}  // namespace hv
