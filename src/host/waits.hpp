// The waits of every host, made of the host's own steps: take the window system's
// events, look after the speaker, sleep until an instant or an event.
#pragma once

#include <cstdint>
#include <limits>

namespace hv {

// An instant that never comes.
inline constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

class WaitSteps {
 public:
  virtual ~WaitSteps() = default;
  virtual std::int64_t now_ns() = 0;
  // Takes the window system's events; may throw HostStop.
  virtual void take_events() = 0;
  virtual bool input_pending() const = 0;
  // What is due by now (the speaker closing after a silence), and when the next is
  // due (never: nothing).
  virtual void service(std::int64_t now_ns) = 0;
  virtual std::int64_t next_service_ns() const = 0;
  // Sleeps until t at most (never: no limit), waking early for window-system events.
  virtual void sleep_until(std::int64_t t) = 0;
};

// Returns at the deadline or as soon as input is pending.
void wait_until(WaitSteps& steps, std::int64_t deadline_ns);
// Returns once input is pending: nothing changes on the screen until then.
void wait_for_input(WaitSteps& steps);

}  // namespace hv
