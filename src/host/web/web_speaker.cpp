#include "host/web/web_speaker.hpp"

#include <algorithm>

#include "host/web/web_page.hpp"

namespace hv {

bool WebSpeaker::open(std::int64_t anchor_ns) {
  const double rate = page_audio_open();
  if (rate <= 0) return false;  // no key or click yet: the page may not sound
  stream_.start(anchor_ns, rate);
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
  stream_.on(ns, hz);
  sounding_ = true;
}

void WebSpeaker::off(std::int64_t ns) {
  if (!open_ || !sounding_) return;
  stream_.off(ns);
  sounding_ = false;
  next_service_ = ns + close_after_ns;
}

void WebSpeaker::service(std::int64_t now) {
  if (!open_ || sounding_ || now < next_service_) return;
  if (stream_.played_out()) {
    close();
  } else {
    next_service_ = now + 50'000'000;  // the stream is behind; look again soon
  }
}

const float* WebSpeaker::fill(int n, std::int64_t called_ns) {
  samples_.resize(static_cast<std::size_t>(n));
  floats_.resize(static_cast<std::size_t>(n));
  stream_.render(samples_.data(), n, called_ns, [this](const ToneStream::Placed& p) {
    if (p.hz > 0) {
      tone_ = Tone{p.frame, -1, p.hz, p.ns, -1};
    } else if (tone_.off_ns < 0) {
      tone_.off_frame = p.frame;
      tone_.off_ns = p.ns;
      page_tone(tone_.on_frame, tone_.off_frame, tone_.hz, tone_.on_ns, tone_.off_ns, stream_.rate());
    }
  });
  for (std::size_t i = 0; i < samples_.size(); ++i) floats_[i] = static_cast<float>(samples_[i]) / 32768.0f;
  return floats_.data();
}

}  // namespace hv
