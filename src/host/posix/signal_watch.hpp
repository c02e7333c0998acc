// SIGINT, SIGTERM and SIGHUP end the program at once but cleanly: a thread of its own
// takes them and wakes the program, which ends from its next wait or poll. Should
// the program be held up elsewhere (a window system that does not answer), the
// thread ends the process itself a moment later, with the same status; the sound
// ends with the process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hv {

class SignalWatch {
 public:
  // Blocks the signals in the calling thread and in every thread started after.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that arrived, or 0.
  int caught() const { return caught_.load(); }
  // From now on a signal also calls wake (on the watch's thread), so that a wait of
  // the window system's own wakes; an empty one stops that.
  void set_waker(std::function<void()> wake);
  // Readable once a signal came, for waits of the program's own.
  int wake_fd() const { return wake_fd_; }

  // How long the program has to end after a signal before the thread ends it.
  static constexpr int grace_ms = 250;

 private:
  void run();

  std::atomic<int> caught_{0};
  std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::function<void()> wake_;
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace hv
