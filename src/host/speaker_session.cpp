/*
 * Keeps the state of the tones beside the stream they are placed in. Between begin and end, on and
 * off pass their switches to the stream, and due_to_close answers once the silence after off has
 * lasted. Calls into the stream here are made under the mutex, since the audio callback renders
 * from it.
 */
#include "host/speaker_session.hpp"

namespace hv {

void SpeakerSession::begin(std::int64_t anchor_ns, double rate) {
  std::lock_guard lock(mutex_);
  stream_.start(anchor_ns, rate);
  anchor_ns_ = anchor_ns;
  open_ = true;
}

void SpeakerSession::start_again_if_late(std::int64_t now_ns) {
  std::lock_guard lock(mutex_);
  if (now_ns - anchor_ns_ <= stream_.latency_ns()) return;
  stream_.start(now_ns, stream_.rate());
  anchor_ns_ = now_ns;
  // The tone still on has to be placed anew in the restarted stream, at the pitch that on kept in
  // hz_.
  if (sounding_) stream_.on(now_ns, hz_);
}

void SpeakerSession::end() {
  open_ = false;
  sounding_ = false;
}

bool SpeakerSession::no_device(std::int64_t now_ns) {
  end();
  const bool first = !failed_;
  failed_ = true;
  retry_at_ = now_ns + retry_after_;
  return first;
}

bool SpeakerSession::found_device() {
  const bool was_missing = failed_;
  failed_ = false;
  return was_missing;
}

void SpeakerSession::on(std::int64_t ns, double hz) {
  if (!open_) return;
  std::lock_guard lock(mutex_);
  stream_.on(ns, hz);
  hz_ = hz;
  sounding_ = true;
}

void SpeakerSession::off(std::int64_t ns) {
  if (!open_ || !sounding_) return;
  std::lock_guard lock(mutex_);
  stream_.off(ns);
  sounding_ = false;
  // Off at 2 s, with the default 500 ms, gives a first look at 2.5 s.
  next_service_ = ns + close_after_;
}

bool SpeakerSession::due_to_close(std::int64_t now) {
  if (!open_ || sounding_ || now < next_service_) return false;
  // played_out takes the mutex itself, which is not recursive, so it must not be held here.
  if (played_out()) return true;
  next_service_ = now + 50'000'000;  // the device is behind; look again soon
  return false;
}

bool SpeakerSession::played_out() const {
  std::lock_guard lock(mutex_);
  return stream_.played_out();
}

void SpeakerSession::render(std::int16_t* out, int n, std::int64_t called_ns,
                            const std::function<void(const ToneRecord&)>& placed) {
  std::lock_guard lock(mutex_);
  stream_.render(out, n, called_ns, placed);
}

}  // namespace hv
