#include "host/sdl/sdl_audio_open.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "host/posix/real_time.hpp"
#include "seam/quoted.hpp"

namespace hv {

namespace {

std::atomic<bool> opening_in_sdl{false};

// The drivers SDL itself would try, in its order, each by itself so that the one
// that hangs can be named: those asked for, or all but the two that only write a
// file or nothing. As in SDL, the first that starts is the one whose device is opened.
std::vector<std::string> drivers_to_try() {
  const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if (asked != nullptr && *asked != '\0') return {asked};
  std::vector<std::string> drivers;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const std::string name = SDL_GetAudioDriver(i);
    if (name != "disk" && name != "dummy") drivers.push_back(name);
  }
  return drivers;
}

std::string server_name(const std::string& driver) {
  if (driver == "pulseaudio") {
    const char* server = std::getenv("PULSE_SERVER");
    return server != nullptr && *server != '\0' ? std::string("the PulseAudio server at ") + shown_value(server)
                                                : "the PulseAudio server";
  }
  if (driver == "pipewire") return "the PipeWire server";
  if (driver == "alsa") return "ALSA";
  if (driver == "dsp") return "OSS";
  return driver;
}

}  // namespace

struct AudioOpening::Shared {
  std::mutex mutex;
  State state = State::opening;
  bool given_up = false;
  SDL_AudioDeviceID device = 0;
  std::string trying, failures;
};

struct AudioOpening::Task {
  std::shared_ptr<Shared> shared;
  SDL_AudioSpec want;
  void run();
};

AudioOpening::AudioOpening(const SDL_AudioSpec& want, std::int64_t now_ns)
    : shared_(std::make_shared<Shared>()), deadline_ns_(now_ns + give_up_after_ns) {
  opening_in_sdl = true;
  // One of SDL's own threads, whose share of SDL's thread-local state SDL frees.
  auto* task = new Task{shared_, want};
  SDL_Thread* thread = nullptr;
  {
    const BornInRealTime urgent;
    thread = SDL_CreateThread(
        [](void* data) {
          const std::unique_ptr<Task> t(static_cast<Task*>(data));
          t->run();
          opening_in_sdl = false;
          return 0;
        },
        "audio open", task);
  }
  if (thread != nullptr) {
    SDL_DetachThread(thread);
    return;
  }
  const std::unique_ptr<Task> t(task);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->state = State::failed;
    shared_->failures = std::string("no thread to open it on: ") + SDL_GetError();
  }
  opening_in_sdl = false;
}

void AudioOpening::Task::run() {
  const std::set<pid_t> before = thread_ids();
  // The whole opening in real time where permitted (born so, see BornInRealTime): its
  // many short waits on the sound server each wait again for a processor on a busy
  // machine, and a device that opens later than the latency puts the first tone late.
  // What it starts is ordinary.
  give_real_time(0);
  SDL_AudioSpec have{};
  SDL_AudioDeviceID device = 0;
  bool handed_over = false;
  for (const std::string& driver : drivers_to_try()) {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->given_up) break;
      shared->trying = driver;
    }
    SDL_ClearError();
    const bool started = SDL_AudioInit(driver.c_str()) == 0;
    if (started) {
      // SDL's audio thread, started inside the open, writes silence while the device
      // is still paused, and each buffer of it puts the stream's first frame 5 ms after
      // its first fill: so it starts behind this thread, and cannot run before this
      // one has unpaused the device.
      const StartBehindUs behind;
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      // Playing at once and handed over in one step: once given up, the speaker that
      // asked may be gone, and a playing device would call into it.
      if (device != 0) {
        std::lock_guard lock(shared->mutex);
        if (!shared->given_up) {
          SDL_PauseAudioDevice(device, 0);
          shared->device = device;
          shared->state = State::open;
          handed_over = true;
        }
      }
    }
    if (device != 0) break;
    const std::string error = SDL_GetError();
    SDL_AudioQuit();
    if (!error.empty()) {
      const std::string who = server_name(driver);
      std::lock_guard lock(shared->mutex);
      shared->failures += (shared->failures.empty() ? "" : "; ") +
                          (error.rfind(who + ":", 0) == 0 ? error : who + ": " + error);
    }
    if (started) break;
  }
  // The threads that carry the sound: SDL's audio thread (which sets its own
  // priority as it starts, so the stream's first fill asks again) and the sound
  // library's. The margin against a late fill is then the server's buffer, not the
  // machine's load.
  if (handed_over) {
    for (const pid_t id : thread_ids()) {
      if (before.count(id) == 0) give_real_time(id);
    }
    return;
  }
  std::lock_guard lock(shared->mutex);
  if (device != 0) close_audio(device);
  shared->state = State::failed;
}

AudioOpening::~AudioOpening() {
  std::lock_guard lock(shared_->mutex);
  shared_->given_up = true;
  if (shared_->device != 0) close_audio(shared_->device);
  shared_->device = 0;
}

AudioOpening::State AudioOpening::state(std::int64_t now_ns) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state == State::opening && now_ns >= deadline_ns_) {
    shared_->given_up = true;
    shared_->state = State::failed;
    shared_->failures = server_name(shared_->trying) + " did not answer within " +
                        std::to_string(give_up_after_ns / 1'000'000'000) + " s";
  }
  return shared_->state;
}

SDL_AudioDeviceID AudioOpening::take_device() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->device, 0);
}

std::string AudioOpening::why() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->failures.empty() ? "no driver found one" : shared_->failures;
}

bool AudioOpening::still_busy() { return opening_in_sdl; }

void close_audio(SDL_AudioDeviceID device) {
  SDL_CloseAudioDevice(device);
  SDL_AudioQuit();
}

}  // namespace hv
