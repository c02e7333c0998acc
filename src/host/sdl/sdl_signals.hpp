// SIGINT and SIGTERM end the program at once but cleanly: a thread of its own
// takes them and wakes the program, which ends from its next wait or poll.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace hv {

class SignalWatch {
 public:
  // Blocks the two signals in the calling thread and in every thread started after.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that arrived, or 0.
  int caught() const { return caught_.load(); }
  // From now on a signal also posts an SDL event, so that a blocking wait wakes.
  void wake_sdl(bool on);

 private:
  void run();

  std::atomic<int> caught_{0};
  std::atomic<bool> stopping_{false};
  std::mutex sdl_mutex_;
  bool wake_sdl_ = false;
  std::thread thread_;
};

}  // namespace hv
