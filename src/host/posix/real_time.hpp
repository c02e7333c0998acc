// Real-time scheduling for the threads that carry the sound, where the system permits
// it (RLIMIT_RTPRIO, or a privileged process); where it does not, everything stays
// ordinary and nothing fails. Linux's own calls, no windowing API.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <set>

namespace hv {

// The ids of the process's threads now.
std::set<pid_t> thread_ids();

// The thread, 0 for the calling one, runs in real time where the system permits it,
// as the sound server's own threads do (one already in real time keeps its priority);
// what it starts from then on is ordinary.
void give_real_time(pid_t thread);

// While it lives, where the calling thread may run in real time: the threads it starts
// begin on its processor as ordinary threads, and cannot run before it lets them; at
// its end they, and the caller, may run anywhere again, the caller with its own
// scheduling. (Beside an ordinary thread on the same processor, a new one is often run
// first: without real time, nothing is pinned.)
class StartBehindUs {
 public:
  StartBehindUs();
  ~StartBehindUs();
  StartBehindUs(const StartBehindUs&) = delete;
  StartBehindUs& operator=(const StartBehindUs&) = delete;

 private:
  std::set<pid_t> before_;
  int policy_;
  sched_param param_{};
  cpu_set_t anywhere_{};
  bool pinned_ = false;
};

// While it lives, a thread the caller starts is born in real time where the system
// permits it: an ordinary new thread on a busy machine first waits for a processor,
// several milliseconds, before it could ask. The caller's own scheduling comes back after.
class BornInRealTime {
 public:
  BornInRealTime();
  ~BornInRealTime();
  BornInRealTime(const BornInRealTime&) = delete;
  BornInRealTime& operator=(const BornInRealTime&) = delete;

 private:
  int policy_;
  sched_param param_{};
  bool raised_ = false;
};

}  // namespace hv
