// Opens SDL's audio device on a thread of its own. A sound server may take long to
// answer, or accept the connection and never answer; the clock must not wait for it.
// The program waits a bounded time and then runs silently, naming the server.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

namespace hv {

class AudioOpening {
 public:
  // How long a device may take before the program gives up on it.
  static constexpr std::int64_t give_up_after_ns = 5'000'000'000;
  enum class State { opening, open, failed };

  // Starts opening at now_ns. The device plays as soon as it is open, unless the
  // opening was given up by then.
  AudioOpening(const SDL_AudioSpec& want, std::int64_t now_ns);
  // Gives up: a device that opens after this is closed on the opening's own thread,
  // one open and not taken is closed here.
  ~AudioOpening();
  AudioOpening(const AudioOpening&) = delete;
  AudioOpening& operator=(const AudioOpening&) = delete;

  // Failed once the bounded wait is over.
  State state(std::int64_t now_ns);
  std::int64_t deadline_ns() const { return deadline_ns_; }
  // The device, when open; from then on the caller's to close, with close_audio().
  SDL_AudioDeviceID take_device();
  // When failed: which sound server failed, and how.
  std::string why() const;

  // Whether an opening given up on is still inside SDL; SDL's audio can be opened
  // by one thread at a time.
  static bool still_busy();

 private:
  struct Shared;
  struct Task;
  std::shared_ptr<Shared> shared_;
  std::int64_t deadline_ns_;
};

// Closes a device that an AudioOpening opened, and SDL's audio with it.
void close_audio(SDL_AudioDeviceID device);

}  // namespace hv
