#include "host/sdl/sdl_audio_open.hpp"

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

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

std::set<pid_t> threads() {
  std::set<pid_t> ids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ids.insert(static_cast<pid_t>(std::strtol(entry.path().filename().c_str(), nullptr, 10)));
  }
  return ids;
}

// SDL's audio thread, started inside the open, writes silence while the device is
// still paused, and each buffer of it puts the stream's first frame 5 ms after its
// first fill. So where this thread may run in real time, the audio thread starts on
// this thread's processor as an ordinary thread, and cannot run before this one has
// unpaused the device; then the threads the open started may run anywhere again.
// (Beside an ordinary thread on the same processor, a new one is often run first:
// without real time, nothing is pinned, and the device is merely unpaused at once.)
class StartBehindUs {
 public:
  StartBehindUs() : before_(threads()), policy_(sched_getscheduler(0)) {
    const int cpu = sched_getcpu();
    if (cpu < 0 || policy_ < 0 || sched_getparam(0, &param_) != 0 ||
        sched_getaffinity(0, sizeof anywhere_, &anywhere_) != 0) {
      return;
    }
    sched_param urgent{};
    urgent.sched_priority = 1;
    // Reset on fork: the threads started meanwhile stay ordinary.
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &urgent) != 0) return;
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(static_cast<std::size_t>(cpu), &here);
    pinned_ = sched_setaffinity(0, sizeof here, &here) == 0;
    if (!pinned_) sched_setscheduler(0, policy_, &param_);
  }
  ~StartBehindUs() {
    if (!pinned_) return;
    sched_setaffinity(0, sizeof anywhere_, &anywhere_);
    for (const pid_t id : threads()) {
      if (before_.count(id) == 0) sched_setaffinity(id, sizeof anywhere_, &anywhere_);
    }
    sched_setscheduler(0, policy_, &param_);
  }
  StartBehindUs(const StartBehindUs&) = delete;
  StartBehindUs& operator=(const StartBehindUs&) = delete;

 private:
  std::set<pid_t> before_;
  int policy_;
  sched_param param_{};
  cpu_set_t anywhere_{};
  bool pinned_ = false;
};

// A thread started meanwhile is born in real time where the system permits it: an
// ordinary new thread on a busy machine first waits for a processor, several
// milliseconds, before it could ask. The caller's own scheduling comes back after.
class BornInRealTime {
 public:
  BornInRealTime() : policy_(sched_getscheduler(0)) {
    if (policy_ != SCHED_OTHER || sched_getparam(0, &param_) != 0) return;
    sched_param lowest{};
    lowest.sched_priority = 1;
    raised_ = sched_setscheduler(0, SCHED_RR, &lowest) == 0;
  }
  ~BornInRealTime() {
    if (raised_) sched_setscheduler(0, policy_, &param_);
  }
  BornInRealTime(const BornInRealTime&) = delete;
  BornInRealTime& operator=(const BornInRealTime&) = delete;

 private:
  int policy_;
  sched_param param_{};
  bool raised_ = false;
};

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
  const std::set<pid_t> before = threads();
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
    for (const pid_t id : threads()) {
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

void give_real_time(pid_t thread) {
  const int policy = sched_getscheduler(thread);
  if (policy < 0) return;
  const int plain = policy & ~SCHED_RESET_ON_FORK;
  sched_param param{};
  param.sched_priority = 1;
  // A thread in real time already keeps its priority.
  if ((plain == SCHED_RR || plain == SCHED_FIFO) && sched_getparam(thread, &param) != 0) return;
  // Reset on fork: what these threads start is ordinary.
  sched_setscheduler(thread, (plain == SCHED_FIFO ? SCHED_FIFO : SCHED_RR) | SCHED_RESET_ON_FORK, &param);
}

void close_audio(SDL_AudioDeviceID device) {
  SDL_CloseAudioDevice(device);
  SDL_AudioQuit();
}

}  // namespace hv
