// The real machine: an SDL2 window, the keyboard, the mouse and the speaker.
// SDL itself stays behind this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/tone_record.hpp"
#include "seam/host.hpp"

namespace hv {

// What the host shows of the program: its name (window title, audio stream,
// messages) and its icon, RGBA pixels of a square icon_size x icon_size; and
// whether its window starts in full screen; the name of its command, which names
// its folders (none without one).
struct AppIdentity {
  std::string name;
  const std::uint8_t* icon_rgba = nullptr;
  int icon_size = 0;
  bool full_screen = false;
  std::string command;
};

class SdlHost : public Host {
 public:
  explicit SdlHost(AppIdentity identity);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  std::int64_t monotonic_ns() override;
  LocalTime local_time() override;
  void wait_until(std::int64_t deadline_ns) override;
  void yield(bool may_block) override;
  bool next_event(InputEvent& event) override;
  bool open_display(int width, int height) override;
  void present(const Framebuffer& fb, bool pointer_shown) override;
  void speaker_on(double hz) override;
  void speaker_off() override;

  // For measurements: keep a record of where each tone went in the audio stream;
  // tone_log lets every tone play out first.
  void keep_tone_log(bool keep);
  std::vector<ToneRecord> tone_log();
  // For tests: a tone after a failed try at the audio device tries again this much
  // later, not a minute.
  void retry_sound_after(std::int64_t ns);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hv
