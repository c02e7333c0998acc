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
    session_.begin(anchor_ns, sample_rate);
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
  session_.end();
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
  session_.on(ns, hz);
}

void SdlSpeaker::off(std::int64_t ns) { session_.off(ns); }

void SdlSpeaker::drain_and_close() {
  if (!device_) return;
  // Bounded: the longest tone the program asks for is a few seconds.
  const std::int64_t give_up = now_ns() + 10'000'000'000;
  while (!session_.played_out() && now_ns() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The stream's last buffer leaves the device after the callback has filled it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  close();
}

void SdlSpeaker::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  session_.end();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<ToneRecord> SdlSpeaker::log() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

void SDLCALL SdlSpeaker::fill(void* self, Uint8* stream, int len) {
  static_cast<SdlSpeaker*>(self)->render(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

void SdlSpeaker::render(std::int16_t* out, int n) {
  session_.render(out, n, now_ns(), [&](const ToneRecord& t) {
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
