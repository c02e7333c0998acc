/*
 * SIGINT and SIGTERM are kept blocked and collected with sigwait, so the work on a signal runs in
 * an ordinary thread and not in a handler.
 */
#include "host/sdl/sdl_signals.hpp"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

namespace hv {

namespace {

sigset_t watched() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  return s;
}

}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t s = watched();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  thread_ = std::thread([this] { run(); });
}

SignalWatch::~SignalWatch() {
  wake_sdl(false);
  // Set before the SIGTERM that gets run out of sigwait, so that this signal ends the thread and
  // is not recorded as caught.
  stopping_ = true;
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
  const sigset_t s = watched();
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
}

void SignalWatch::wake_sdl(bool on) {
  std::lock_guard lock(sdl_mutex_);
  wake_sdl_ = on;
}

void SignalWatch::run() {
  const sigset_t s = watched();
  for (;;) {
    int sig = 0;
    if (sigwait(&s, &sig) != 0) continue;
    if (stopping_) return;
    caught_ = sig;
    std::lock_guard lock(sdl_mutex_);
    if (wake_sdl_) {
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    }
  }
}

}  // namespace hv
