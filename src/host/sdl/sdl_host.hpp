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

// Where and how the window starts.
struct WindowStart {
  int w = 0, h = 0;  // 0: the usual size
  bool placed = false;
  int x = 0, y = 0;  // from the monitor's top left corner, or the far one's
  bool from_right = false, from_bottom = false;
  bool on_top = false;
  bool frameless = false;  // then the middle button, or Alt and the left one, drag it
  int monitor = 0;         // 0: the first
  // Another program's window to draw into, as a screen saver does: no input, and
  // its end, or SIGTERM, ends the program quietly.
  unsigned long foreign = 0;
};

// What the host shows of the program: its name (window title, audio stream,
// messages) and its icon, RGBA pixels of a square icon_size x icon_size; and
// whether its window starts in full screen; the name of its command, which names
// its folders (none without one).
struct AppIdentity {
  std::string name;
  const std::uint8_t* icon_rgba = nullptr;
  int icon_size = 0;
  bool full_screen = false;
  std::string command;  // the program's command, which names its folders
  WindowStart start;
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
  // How many monitors there are (starting the video), or -1 without a display (said).
  int monitor_count();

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
