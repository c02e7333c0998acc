/*
 * Plays a script against virtual time instead of a real clock. Scheduled input, actions and the
 * end wait in one map ordered by instant, and a wait or a yield moves the clock through advance,
 * which carries out what falls due. Input goes to a pending queue that next_event drains, and
 * while it holds anything neither a wait nor a yield moves time. The local clock is worked out
 * from the same virtual time.
 */
#include "host/sim/sim_host.hpp"

#include <chrono>
#include <utility>

#include "seam/framebuffer.hpp"
#include "seam/geometry.hpp"

namespace hv {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

std::int64_t local_epoch_seconds(const LocalTime& t) {
  const sys_days date{std::chrono::year{t.year} / t.month / t.day};
  return std::int64_t{date.time_since_epoch().count()} * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

LocalTime local_from_epoch(std::int64_t seconds, std::int64_t nanos) {
  // Flooring keeps the second of the day in 0 to 86399 before 1970 too: -1 gives day -1 and 86399,
  // so 1969-12-31 23:59:59.
  const std::int64_t day = floor_div(seconds, 86400);
  const std::int64_t sod = seconds - day * 86400;
  const std::chrono::year_month_day date{sys_days{days{day}}};
  LocalTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(sod / 3600);
  t.minute = static_cast<int>(sod / 60 % 60);
  t.second = static_cast<int>(sod % 60);
  t.nanos = nanos;
  return t;
}

SimHost::SimHost(LocalTime start) : start_(start) {
  start_epoch_s_ = local_epoch_seconds(start);
  start_nanos_ = start.nanos;
}

LocalTime SimHost::local_time() {
  const std::int64_t total = start_nanos_ + now_;
  // A start at 600 ms plus 700 ms of virtual time carries one second and leaves 300 ms.
  const std::int64_t secs = floor_div(total, 1'000'000'000), nanos = total - secs * 1'000'000'000;
  const std::int64_t at = start_epoch_s_ + wall_offset_s_ + secs;
  return zone_.local_time ? zone_.local_time(at, nanos) : local_from_epoch(at, nanos);
}

void SimHost::follow_zone(const Zone& zone) {
  zone_ = zone;
  start_epoch_s_ = zone.utc_seconds(start_);
}

// A multimap puts an equal key after those already there, so items for one instant run in the
// order they were scheduled.
void SimHost::schedule(std::int64_t t, Item item) { schedule_.emplace(t, std::move(item)); }

void SimHost::key_at(std::int64_t t, std::uint8_t ch, std::uint8_t scan) {
  InputEvent e;
  e.kind = EventKind::key;
  e.ch = ch;
  e.scan = scan;
  schedule(t, Item{Item::Kind::input, e, {}});
}

void SimHost::mouse_at(std::int64_t t, int x, int y, std::uint8_t buttons) {
  InputEvent e;
  e.kind = EventKind::mouse;
  e.x = x;
  e.y = y;
  e.buttons = buttons;
  schedule(t, Item{Item::Kind::input, e, {}});
}

void SimHost::break_at(std::int64_t t) {
  InputEvent e;
  e.kind = EventKind::break_request;
  schedule(t, Item{Item::Kind::input, e, {}});
}

void SimHost::action_at(std::int64_t t, std::function<void()> action) {
  schedule(t, Item{Item::Kind::action, {}, std::move(action)});
}

void SimHost::clock_jump_at(std::int64_t t, std::int64_t seconds) {
  action_at(t, [this, seconds] { wall_offset_s_ += seconds; });
}

void SimHost::end_at(std::int64_t t) { schedule(t, Item{Item::Kind::end, {}, {}}); }

void SimHost::advance(std::int64_t limit) {
  while (!schedule_.empty() && schedule_.begin()->first <= limit) {
    auto it = schedule_.begin();
    // An item scheduled in the past runs now; time is not turned back.
    if (it->first > now_) now_ = it->first;
    // Taken out before it runs, so that an action that itself waits cannot meet it again.
    Item item = std::move(it->second);
    schedule_.erase(it);
    switch (item.kind) {
      case Item::Kind::input:
        pending_.push_back(item.input);
        // Everything else due at the same instant arrives with it.
        while (!schedule_.empty() && schedule_.begin()->first <= now_ &&
               schedule_.begin()->second.kind == Item::Kind::input) {
          pending_.push_back(schedule_.begin()->second.input);
          schedule_.erase(schedule_.begin());
        }
        // Time stays at the input's instant, even short of limit: input at 5 ms ends a wait until
        // 20 ms at 5 ms.
        return;
      case Item::Kind::action:
        item.action();
        break;
      case Item::Kind::end:
        throw SimEnd{};
    }
  }
  if (limit > now_) now_ = limit;
}

void SimHost::wait_until(std::int64_t deadline_ns) {
  if (!pending_.empty()) return;
  advance(deadline_ns);
}

void SimHost::yield(bool may_block) {
  ++yields_;
  if (!pending_.empty()) return;
  if (!may_block) {
    // Time passes even on an empty poll, so a loop that polls without blocking still reaches the
    // next item.
    advance(now_ + yield_step_);
    return;
  }
  ++blocking_yields_;
  // Idle: nothing can change before the next input arrives.
  while (pending_.empty()) {
    // Checked at each turn, since the items run so far may have been actions only, and with none
    // left no input can come.
    if (schedule_.empty()) throw SimEnd{};
    advance(schedule_.begin()->first);
  }
}

bool SimHost::next_event(InputEvent& event) {
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

bool SimHost::open_display(int, int) { return display_available_; }

void SimHost::present(const Framebuffer& fb, bool) {
  ++presents_;
  for (const Rect& r : fb.dirty()) {
    ++presented_rects_;
    presented_pixels_ += static_cast<std::uint64_t>(r.width()) * static_cast<std::uint64_t>(r.height());
  }
}

void SimHost::speaker_on(double hz) {
  // An end of -1 marks the tone still sounding; a new tone closes it at the instant it starts.
  if (!tones_.empty() && tones_.back().end_ns < 0) tones_.back().end_ns = now_;
  tones_.push_back(ToneRecord{now_, -1, hz});
}

void SimHost::speaker_off() {
  if (!tones_.empty() && tones_.back().end_ns < 0) tones_.back().end_ns = now_;
}

}  // namespace hv
