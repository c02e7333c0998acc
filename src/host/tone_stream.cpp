#include "host/tone_stream.hpp"

#include <algorithm>

namespace hv {

ToneStream::ToneStream(double rate, double amplitude, std::int64_t latency_ns)
    : rate_(rate), amplitude_(amplitude), latency_ns_(latency_ns), wave_(rate, amplitude) {}

void ToneStream::start(std::int64_t anchor_ns, double rate) {
  if (rate != rate_) {
    rate_ = rate;
    wave_ = SquareWave(rate_, amplitude_);
  }
  wave_.reset();
  switches_.clear();
  anchor_ns_ = anchor_ns;
  filled_ = false;
  slip_ = owed_ = 0;
  last_frame_ = 0;
  tone_ = ToneRecord{0, 0, 0, -1, -1, -1};
}

void ToneStream::on(std::int64_t ns, double hz) {
  if (!switches_.empty() && switches_.back().hz == 0 && ns - switches_.back().ns < change_within_ns) {
    switches_.back().change = true;
  }
  switches_.push_back(Switch{ns, hz});
}

void ToneStream::off(std::int64_t ns) { switches_.push_back(Switch{ns, 0}); }

bool ToneStream::played_out() const {
  return switches_.empty() && wave_.quiet() && static_cast<double>(wave_.position()) > last_frame_ + 1;
}

void ToneStream::render(std::int16_t* out, int n, std::int64_t called_ns,
                        const std::function<void(const ToneRecord&)>& placed) {
  if (!filled_) {
    // Frame 0 goes to the device now. What was asked for since the start keeps its
    // place, since the device opened within the latency.
    filled_ = true;
    anchor_ns_ = std::max(anchor_ns_, called_ns);
  }
  const double anchor_frame = static_cast<double>(latency_ns_) * rate_ / 1e9;
  const double first = static_cast<double>(wave_.position());
  const double end = first + n;
  // A fill later than the frames it writes were due: the device ran dry, and from
  // here on sounds late by that much. A fill late by less only eats into the
  // device's buffer, and changes nothing. Counted once, when it falls further
  // behind than known; a device that asks for each fill just in time is behind by
  // its wake-up's jitter, which is taken back but not counted.
  const double behind = static_cast<double>(called_ns - anchor_ns_) * rate_ / 1e9 + slip_ - first;
  if (behind > owed_ + rate_ / 1000) ++underruns_;
  if (behind > 0) owed_ = std::max(owed_, behind);
  while (!switches_.empty()) {
    const Switch s = switches_.front();
    double frame = anchor_frame + slip_ + static_cast<double>(s.ns - anchor_ns_) * rate_ / 1e9;
    // A lag is taken back where nobody hears it, in the silence before a tone;
    // tones played back to back keep their lengths.
    double back = 0;
    if (owed_ > 0 && s.hz > 0) back = std::max(0.0, std::min(owed_, frame - std::max(first, last_frame_)));
    frame -= back;
    if (frame >= end) break;
    slip_ -= back;
    owed_ -= back;
    // Too late for its place: everything from here on moves back by the same
    // amount, so that every tone keeps its length, until the next silence.
    if (frame < first) {
      ++underruns_;
      slip_ += first - frame;
      owed_ += first - frame;
      frame = first;
    }
    switches_.pop_front();
    last_frame_ = frame;
    if (s.hz > 0) {
      wave_.switch_on(frame, s.hz);
    } else if (!s.change) {
      wave_.switch_off(frame);
    }
    // A change of pitch: the wave runs on until the new pitch takes over.
    if (s.hz > 0) {
      // Its first sample goes to the device at the time of this fill, plus its place in it.
      tone_ = ToneRecord{s.ns, -1, s.hz, frame, -1, called_ns + static_cast<std::int64_t>((frame - first) * 1e9 / rate_)};
    } else if (tone_.end_ns >= 0) {
      continue;  // an off with no tone sounding
    } else {
      tone_.end_ns = s.ns;
      tone_.off_frame = frame;
    }
    if (placed) placed(tone_);
  }
  wave_.render(out, n);
}

}  // namespace hv
