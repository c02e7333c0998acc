#include "host/web/web_speaker.hpp"

#include <algorithm>

#include "host/web/web_page.hpp"

namespace hv {

bool WebSpeaker::open(std::int64_t anchor_ns) {
  const double rate = page_audio_open();
  if (rate <= 0) return false;  // no key or click yet: the page may not sound
  if (rate != rate_) {
    rate_ = rate;
    wave_ = SquareWave(rate_, level);
  }
  wave_.reset();
  switches_.clear();
  anchor_ns_ = anchor_ns;
  slip_ = 0;
  last_frame_ = 0;
  open_ = true;
  return true;
}

void WebSpeaker::close() {
  page_audio_close();
  open_ = false;
  sounding_ = false;
}

void WebSpeaker::on(std::int64_t ns, double hz) {
  if (!open_ && !open(ns)) return;
  if (!switches_.empty() && switches_.back().hz == 0 && ns - switches_.back().ns < change_within_ns) {
    switches_.back().change = true;
  }
  switches_.push_back(Switch{ns, hz});
  sounding_ = true;
}

void WebSpeaker::off(std::int64_t ns) {
  if (!open_ || !sounding_) return;
  switches_.push_back(Switch{ns, 0});
  sounding_ = false;
  next_service_ = ns + close_after_ns;
}

void WebSpeaker::service(std::int64_t now) {
  if (!open_ || sounding_ || now < next_service_) return;
  if (switches_.empty() && wave_.quiet() && static_cast<double>(wave_.position()) > last_frame_ + 1) {
    close();
  } else {
    next_service_ = now + 50'000'000;  // the stream is behind; look again soon
  }
}

const float* WebSpeaker::fill(int n, std::int64_t called_ns) {
  samples_.resize(static_cast<std::size_t>(n));
  floats_.resize(static_cast<std::size_t>(n));
  const double anchor_frame = static_cast<double>(latency_ns) * rate_ / 1e9;
  const double start = static_cast<double>(wave_.position());
  const double end = start + n;
  while (open_ && !switches_.empty()) {
    const Switch s = switches_.front();
    double frame = anchor_frame + slip_ + static_cast<double>(s.ns - anchor_ns_) * rate_ / 1e9;
    // A stream that started late, or plays slower than the clock, would delay each
    // tone more than the one before: the lag is taken back in the silence before a
    // tone, and tones played back to back keep their lengths.
    const double lag = static_cast<double>(called_ns - anchor_ns_) * rate_ / 1e9 + slip_ - start;
    double back = 0;
    if (lag > 0 && s.hz > 0) back = std::max(0.0, std::min(lag, frame - std::max(start, last_frame_)));
    frame -= back;
    if (frame >= end) break;
    slip_ -= back;
    if (frame < start) {
      slip_ += start - frame;
      frame = start;
    }
    switches_.pop_front();
    last_frame_ = frame;
    if (s.hz > 0) {
      wave_.switch_on(frame, s.hz);
      tone_ = Tone{frame, -1, s.hz, s.ns, -1};
    } else {
      // A change of pitch: the wave runs on until the new pitch takes over.
      if (!s.change) wave_.switch_off(frame);
      if (tone_.off_ns < 0) {
        tone_.off_frame = frame;
        tone_.off_ns = s.ns;
        page_tone(tone_.on_frame, tone_.off_frame, tone_.hz, tone_.on_ns, tone_.off_ns, rate_);
      }
    }
  }
  wave_.render(samples_.data(), n);
  for (std::size_t i = 0; i < samples_.size(); ++i) floats_[i] = static_cast<float>(samples_[i]) / 32768.0f;
  return floats_.data();
}

}  // namespace hv
