/*
 * Turns three signals into an eventfd write and a callback, both made on a thread that sits in
 * sigwait. The mutex guards the stop flag and the waker. To end that thread wherever it waits, the
 * destructor uses both the condition variable and a signal.
 */
#include "host/posix/signal_watch.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>

namespace hv {

namespace {

sigset_t watched() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGHUP);
  return s;
}

}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t s = watched();
  // Blocked before the thread starts, so that it inherits the mask and sigwait can take the
  // signals.
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to spare (a limit on processes or memory): the signals end the program
    // as they would any, with the same status.
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  }
}

SignalWatch::~SignalWatch() {
  {
    std::lock_guard lock(mutex_);
    wake_ = nullptr;
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  if (thread_.joinable()) {
    // Frees a thread still in sigwait; run() checks stopping_ first, so this one is not recorded
    // as caught.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }
  const sigset_t s = watched();
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void SignalWatch::set_waker(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void SignalWatch::run() {
  const sigset_t s = watched();
  for (;;) {
    int sig = 0;
    if (sigwait(&s, &sig) != 0) continue;
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (caught_.load() != 0) continue;  // the first one decides
    caught_ = sig;
    if (wake_fd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
    // Called with mutex_ held, so the waker must not call set_waker.
    if (wake_) wake_();
    if (stopping_cv_.wait_for(lock, std::chrono::milliseconds(grace_ms), [this] { return stopping_; })) return;
    // For SIGTERM, 15, the status is 143.
    _exit(128 + sig);
  }
}

}  // namespace hv
