#include "host/sdl/sdl_speaker.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace hv {

namespace {

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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

void SdlSpeaker::begin_opening(std::int64_t anchor_ns) {
  quiet_alsa();
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = buffer_frames;
  want.callback = &SdlSpeaker::fill;
  want.userdata = this;
  {
    std::lock_guard lock(mutex_);
    stream_.start(anchor_ns, sample_rate);
    anchor_ns_ = anchor_ns;
  }
  opening_ = std::make_unique<AudioOpening>(want, [this] { device_ready(); }, anchor_ns);
  look_at_opening_ns_ = anchor_ns;
}

void SdlSpeaker::device_ready() {
  std::lock_guard lock(mutex_);
  // Opened within the stream's latency, every switch keeps its place. Later, what
  // was asked for meanwhile has gone by unheard, and the stream starts now, with
  // the tone that is on, rather than putting every tone after it late.
  const std::int64_t now = now_ns();
  if (now - anchor_ns_ > latency_ns) {
    stream_.start(now, sample_rate);
    anchor_ns_ = now;
    if (hz_now_ > 0) stream_.on(now, hz_now_);
  }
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
      if (failed_) {
        std::fprintf(stderr, "%s: audio device found, sound is back\n", name_.c_str());
        std::fflush(stderr);
        failed_ = false;
      }
      break;
    case AudioOpening::State::failed:
      // Said once; the tries after it are quiet.
      if (!failed_) {
        std::fprintf(stderr, "%s: no audio device, running silently (%s)\n", name_.c_str(), opening_->why().c_str());
        std::fflush(stderr);
      }
      failed_ = true;
      retry_at_ = now + retry_after_ns;
      sounding_ = false;
      break;
  }
  opening_.reset();
}

void SdlSpeaker::on(std::int64_t ns, double hz) {
  check_opening(ns);
  if (!device_ && !opening_) {
    if ((failed_ && ns < retry_at_) || AudioOpening::still_busy()) return;
    begin_opening(ns);
  }
  std::lock_guard lock(mutex_);
  stream_.on(ns, hz);
  hz_now_ = hz;
  sounding_ = true;
}

void SdlSpeaker::off(std::int64_t ns) {
  check_opening(ns);
  if ((!device_ && !opening_) || !sounding_) return;
  std::lock_guard lock(mutex_);
  stream_.off(ns);
  hz_now_ = 0;
  sounding_ = false;
  next_service_ = ns + close_after_ns;
}

bool SdlSpeaker::played_out() {
  std::lock_guard lock(mutex_);
  return stream_.played_out();
}

void SdlSpeaker::service(std::int64_t now) {
  check_opening(now);
  if (!device_ || sounding_ || now < next_service_) return;
  if (played_out()) {
    close();
  } else {
    next_service_ = now + 50'000'000;  // the device is behind; look again soon
  }
}

void SdlSpeaker::drain_and_close() {
  // A device still opening gets the rest of its bounded wait.
  while (opening_) {
    check_opening(now_ns());
    if (opening_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!device_) return;
  // Bounded: the longest tone the program asks for is a few seconds.
  const std::int64_t give_up = now_ns() + 10'000'000'000;
  while (!played_out() && now_ns() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The stream's last buffer leaves the device after the callback has filled it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  close();
}

void SdlSpeaker::close() {
  // Given up, a device still opening is closed on its own thread when it comes.
  opening_.reset();
  sounding_ = false;
  if (!device_) return;
  close_audio(device_);
  device_ = 0;
}

std::vector<ToneFrames> SdlSpeaker::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void SDLCALL SdlSpeaker::fill(void* self, Uint8* stream, int len) {
  static_cast<SdlSpeaker*>(self)->render(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

void SdlSpeaker::render(std::int16_t* out, int n) {
  const std::int64_t called_ns = now_ns();
  std::lock_guard lock(mutex_);
  const double start = static_cast<double>(stream_.position());
  stream_.render(out, n, called_ns, [&](const ToneStream::Placed& p) {
    if (!keep_log_) return;
    if (p.hz > 0) {
      const auto sounded = called_ns + static_cast<std::int64_t>((p.frame - start) * 1e9 / sample_rate);
      log_.push_back(ToneFrames{p.frame, -1, p.hz, p.ns, -1, sounded});
    } else if (!log_.empty() && log_.back().off_ns < 0) {
      log_.back().off_frame = p.frame;
      log_.back().off_ns = p.ns;
    }
  });
}

}  // namespace hv
