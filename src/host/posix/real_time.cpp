/*
 * Gives threads real-time priority 1, and lends it to a caller while it starts others. Both scoped
 * classes save the caller's scheduling when built and put it back when destroyed, but only if
 * their change took hold. A refused system call leaves the scheduling as it was and is not
 * reported.
 */
#include "host/posix/real_time.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace hv {

std::set<pid_t> thread_ids() {
  std::set<pid_t> ids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ids.insert(static_cast<pid_t>(std::strtol(entry.path().filename().c_str(), nullptr, 10)));
  }
  return ids;
}

void give_real_time(pid_t thread) {
  const int policy = sched_getscheduler(thread);
  if (policy < 0) return;
  // The kernel returns the policy with the reset flag mixed in, so it is masked off before
  // comparing.
  const int plain = policy & ~SCHED_RESET_ON_FORK;
  sched_param param{};
  param.sched_priority = 1;
  // A thread in real time already keeps its priority.
  if ((plain == SCHED_RR || plain == SCHED_FIFO) && sched_getparam(thread, &param) != 0) return;
  // Reset on fork: what these threads start is ordinary.
  sched_setscheduler(thread, (plain == SCHED_FIFO ? SCHED_FIFO : SCHED_RR) | SCHED_RESET_ON_FORK, &param);
}

StartBehindUs::StartBehindUs() : before_(thread_ids()), policy_(sched_getscheduler(0)) {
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
  // Without the pin the priority is given back at once, so pinned_ stands for both changes.
  if (!pinned_) sched_setscheduler(0, policy_, &param_);
}

StartBehindUs::~StartBehindUs() {
  if (!pinned_) return;
  sched_setaffinity(0, sizeof anywhere_, &anywhere_);
  for (const pid_t id : thread_ids()) {
    if (before_.count(id) == 0) sched_setaffinity(id, sizeof anywhere_, &anywhere_);
  }
  // Last, so the caller keeps its priority while it frees the new threads.
  sched_setscheduler(0, policy_, &param_);
}

BornInRealTime::BornInRealTime() : policy_(sched_getscheduler(0)) {
  if (policy_ != SCHED_OTHER || sched_getparam(0, &param_) != 0) return;
  sched_param lowest{};
  lowest.sched_priority = 1;
  // No reset on fork here, so a new thread inherits SCHED_RR.
  raised_ = sched_setscheduler(0, SCHED_RR, &lowest) == 0;
}

BornInRealTime::~BornInRealTime() {
  if (raised_) sched_setscheduler(0, policy_, &param_);
}

}  // namespace hv
