#include "host/sdl/sdl_speaker.hpp"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/posix/clock.hpp"
#include "host/posix/real_time.hpp"

namespace hv {

namespace {

extern "C" void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to standard error for every device it cannot find,
// before SDL hands us the one reason that matters. Where SDL will load it, it is
// told to keep quiet.
void quiet_alsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(&alsa_says_nothing);
  }
  // Kept loaded, so that the setting holds for SDL's own use of the library.
}

}  // namespace

SdlSpeaker::SdlSpeaker(std::string name) : name_(std::move(name)) {
  // Set before any thread of SDL's audio reads the environment.
  setenv("PULSE_LATENCY_MSEC", std::to_string(server_buffer_ms).c_str(), 0);
}

void SdlSpeaker::begin_opening(std::int64_t anchor_ns) {
  quiet_alsa();
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = buffer_frames;
  want.callback = &SdlSpeaker::fill;
  want.userdata = this;
  // SDL's audio thread asks for real time where the desktop grants it (RealtimeKit),
  // unless the user has said otherwise.
  SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1", SDL_HINT_DEFAULT);
  session_.begin(anchor_ns, sample_rate);
  first_fill_ = true;
  opening_ = std::make_unique<AudioOpening>(want, anchor_ns);
  look_at_opening_ns_ = anchor_ns;
}

void SdlSpeaker::check_opening(std::int64_t now) {
  if (!opening_) return;
  switch (opening_->state(now)) {
    case AudioOpening::State::opening:
      // Looked at now and then, so that a device that is open is closed after silence.
      look_at_opening_ns_ = std::min(now + 50'000'000, opening_->deadline_ns());
      return;
    case AudioOpening::State::open:
      device_ = opening_->take_device();
      if (session_.found_device()) {
        std::fprintf(stderr, "%s: audio device found, sound is back\n", name_.c_str());
        std::fflush(stderr);
      }
      break;
    case AudioOpening::State::failed:
      if (session_.no_device(now)) {
        std::fprintf(stderr, "%s: no audio device, running silently (%s)\n", name_.c_str(), opening_->why().c_str());
        std::fflush(stderr);
      }
      break;
  }
  opening_.reset();
}

void SdlSpeaker::on(std::int64_t ns, double hz) {
  check_opening(ns);
  if (!device_ && !opening_) {
    if (!session_.may_try(ns) || AudioOpening::still_busy()) return;
    begin_opening(ns);
  }
  session_.on(ns, hz);
}

void SdlSpeaker::off(std::int64_t ns) {
  check_opening(ns);
  session_.off(ns);
}

void SdlSpeaker::service(std::int64_t now) {
  check_opening(now);
  if (device_ && session_.due_to_close(now)) close();
}

void SdlSpeaker::drain_and_close() {
  // A device still opening gets the rest of its bounded wait.
  while (opening_) {
    check_opening(monotonic_ns());
    if (opening_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!device_) return;
  // Bounded: the longest tone the program asks for is a few seconds.
  const std::int64_t give_up = monotonic_ns() + 10'000'000'000;
  while (!session_.played_out() && monotonic_ns() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The stream's last buffer leaves the device within the latency after the
  // callback has filled it.
  std::this_thread::sleep_for(std::chrono::nanoseconds(latency_ns));
  close();
}

void SdlSpeaker::close() {
  // Given up, a device still opening is closed on its own thread when it comes.
  opening_.reset();
  session_.end();
  if (!device_) return;
  close_audio(device_);
  device_ = 0;
}

std::vector<ToneRecord> SdlSpeaker::log() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

void SDLCALL SdlSpeaker::fill(void* self, Uint8* stream, int len) {
  static_cast<SdlSpeaker*>(self)->render(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

void SdlSpeaker::render(std::int16_t* out, int n) {
  const std::int64_t now = monotonic_ns();
  // Opened within the stream's latency, every switch keeps its place. Later, what
  // was asked for meanwhile has gone by unheard, and the stream starts now, with
  // the tone that is on, rather than putting every tone after it late.
  if (first_fill_.exchange(false)) {
    session_.start_again_if_late(now);
    give_real_time(0);
  }
  session_.render(out, n, now, [&](const ToneRecord& t) {
    std::lock_guard lock(log_mutex_);
    if (!keep_log_) return;
    if (t.end_ns < 0) {
      log_.push_back(t);
    } else if (!log_.empty() && log_.back().end_ns < 0) {
      log_.back() = t;
    }
  });
}

}  // namespace hv
