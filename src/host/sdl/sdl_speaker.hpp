// The PC speaker on an SDL audio stream. The device is opened when a tone starts
// and closed after a short silence, since an open device wakes the process many
// times a second even when it plays nothing. It is opened beside the program, which
// never waits for it: the tones are silent until it is there. Without a device the
// tones keep their time silently, and a later tone tries again, at most once a minute.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/sdl/sdl_audio_open.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/speaker_session.hpp"

namespace hv {

class SdlSpeaker {
 public:
  static constexpr int sample_rate = 48000;
  static constexpr double level = 0.25 * 32767;
  // 5 ms: whole milliseconds for drivers that pace themselves by the buffer. The
  // margin against a late callback is the sound server's buffer, not ours, and SDL
  // asks PulseAudio for one of ours only (15 ms ran dry in half the chimes with
  // twice as many busy loops as cores, bench/tone-bench.py): PulseAudio is asked
  // for server_buffer_ms instead, unless the user has set PULSE_LATENCY_MSEC.
  // PipeWire's own variable for it, PIPEWIRE_LATENCY, is left alone: SDL's PipeWire
  // backend hands the graph one of our buffers per cycle and asks for a cycle of
  // that length itself, so a longer one would leave the graph short every cycle.
  static constexpr int buffer_frames = 240;
  static constexpr int server_buffer_ms = 40;
  // Between a switch and its sound: room for the device's own buffering (what the
  // server keeps of its 40 ms, about 30, and the buffer being filled) and a few
  // milliseconds to spare.
  static constexpr std::int64_t latency_ns = 42'000'000;
  // The name stands in the line that says there is no sound.
  explicit SdlSpeaker(std::string name);
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker() { close(); }

  void on(std::int64_t ns, double hz);
  void off(std::int64_t ns);
  bool sounding() const { return session_.sounding(); }
  // Times the stream fell behind the device since the program started.
  int underruns() const { return session_.underruns(); }
  // Closes the device once it has been silent for a while; call it now and then.
  void service(std::int64_t now_ns);
  // When service() next has something to do.
  std::int64_t next_service_ns() const {
    if (opening_) return look_at_opening_ns_;
    return device_ ? session_.next_service_ns() : std::numeric_limits<std::int64_t>::max();
  }
  // Lets what was asked for play to its end (within a bound), then closes.
  void drain_and_close();
  void close();

  void keep_log(bool keep) {
    std::lock_guard lock(log_mutex_);
    keep_log_ = keep;
  }
  std::vector<ToneRecord> log() const;
  // For tests that cannot wait a minute for the next try at a device.
  void retry_after(std::int64_t ns) { session_.set_retry_after(ns); }

 private:
  void begin_opening(std::int64_t anchor_ns);
  // Takes the device once it is open, or says once that there is none.
  void check_opening(std::int64_t now_ns);
  static void SDLCALL fill(void* self, Uint8* stream, int len);
  void render(std::int16_t* out, int n);

  std::string name_;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<AudioOpening> opening_;
  std::int64_t look_at_opening_ns_ = 0;

  SpeakerSession session_{sample_rate, level, latency_ns};
  std::atomic<bool> first_fill_{false};  // the device's first fill since it began opening
  mutable std::mutex log_mutex_;  // between the program and the audio thread
  bool keep_log_ = false;
  std::vector<ToneRecord> log_;
};

}  // namespace hv
