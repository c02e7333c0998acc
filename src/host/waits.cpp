/*
 * Runs a host's steps in a loop until input is pending or, in the timed wait, the deadline has
 * come.
 */
#include "host/waits.hpp"

#include <algorithm>

namespace hv {

void wait_until(WaitSteps& steps, std::int64_t deadline_ns) {
  for (;;) {
    steps.take_events();
    if (steps.input_pending()) return;
    const std::int64_t now = steps.now_ns();
    steps.service(now);
    if (now >= deadline_ns) return;
    steps.sleep_until(std::min(deadline_ns, steps.next_service_ns()));
  }
}

void wait_for_input(WaitSteps& steps) {
  for (;;) {
    // Sleeps before looking, so the caller must already have found nothing pending.
    steps.sleep_until(steps.next_service_ns());
    steps.take_events();
    if (steps.input_pending()) return;
    steps.service(steps.now_ns());
  }
}

}  // namespace hv
