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

bool SdlSpeaker::open(std::int64_t anchor_ns) {
  quiet_alsa();
  const bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (audio) {
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = buffer_frames;
    want.callback = &SdlSpeaker::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    {
      std::lock_guard lock(mutex_);
      stream_.start(anchor_ns, sample_rate);
    }
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) {
      SDL_PauseAudioDevice(device_, 0);
      if (failed_) {
        std::fprintf(stderr, "%s: audio device found, sound is back\n", name_.c_str());
        std::fflush(stderr);
        failed_ = false;
      }
      return true;
    }
  }
  // Said once; the tries after it are quiet.
  if (!failed_) {
    std::fprintf(stderr, "%s: no audio device, running silently (%s)\n", name_.c_str(), SDL_GetError());
    std::fflush(stderr);
  }
  if (audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  failed_ = true;
  retry_at_ = anchor_ns + retry_after_ns;
  return false;
}

void SdlSpeaker::on(std::int64_t ns, double hz) {
  if (!device_ && (failed_ && ns < retry_at_)) return;
  if (!device_ && !open(ns)) return;
  std::lock_guard lock(mutex_);
  stream_.on(ns, hz);
  sounding_ = true;
}

void SdlSpeaker::off(std::int64_t ns) {
  if (!device_ || !sounding_) return;
  std::lock_guard lock(mutex_);
  stream_.off(ns);
  sounding_ = false;
  next_service_ = ns + close_after_ns;
}

bool SdlSpeaker::played_out() {
  std::lock_guard lock(mutex_);
  return stream_.played_out();
}

void SdlSpeaker::service(std::int64_t now) {
  if (!device_ || sounding_ || now < next_service_) return;
  if (played_out()) {
    close();
  } else {
    next_service_ = now + 50'000'000;  // the device is behind; look again soon
  }
}

void SdlSpeaker::drain_and_close() {
  if (!device_) return;
  // Bounded: the longest tone the program asks for is a few seconds.
  const std::int64_t give_up = now_ns() + 10'000'000'000;
  while (!played_out() && now_ns() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The stream's last buffer leaves the device after the callback has filled it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  close();
}

void SdlSpeaker::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  sounding_ = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
