#include "host/web/web_speaker.hpp"

#include "host/web/web_page.hpp"

namespace hv {

void WebSpeaker::on(std::int64_t ns, double hz) {
  if (!session_.is_open()) {
    const double rate = page_audio_open();
    if (rate <= 0) return;  // no key or click yet: the page may not sound
    session_.begin(ns, rate);
  }
  session_.on(ns, hz);
}

void WebSpeaker::service(std::int64_t now) {
  if (!session_.due_to_close(now)) return;
  page_audio_close();
  session_.end();
}

const float* WebSpeaker::fill(int n, std::int64_t called_ns) {
  samples_.resize(static_cast<std::size_t>(n));
  floats_.resize(static_cast<std::size_t>(n));
  session_.render(samples_.data(), n, called_ns, [this](const ToneRecord& t) {
    // Reported once it has ended, for the page's test hooks.
    if (t.end_ns >= 0) page_tone(t.on_frame, t.off_frame, t.hz, t.start_ns, t.end_ns, session_.rate());
  });
  for (std::size_t i = 0; i < samples_.size(); ++i) floats_[i] = static_cast<float>(samples_[i]) / 32768.0f;
  return floats_.data();
}

}  // namespace hv
