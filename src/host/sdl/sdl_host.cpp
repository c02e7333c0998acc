#include "host/sdl/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "host/posix/clock.hpp"
#include "host/posix/compose_cache.hpp"
#include "host/posix/dbus_probe.hpp"
#include "host/posix/process_limits.hpp"
#include "host/posix/signal_watch.hpp"
#include "host/posix/trace.hpp"
#include "host/sdl/sdl_keys.hpp"
#include "host/sdl/sdl_speaker.hpp"
#include "host/sdl/sdl_window.hpp"
#include "host/sdl/wayland/wayland_display.hpp"
#include "host/sdl/wayland/wayland_seat.hpp"
#include "host/sdl/x11/x11_desktop.hpp"
#include "host/waits.hpp"
#include "seam/quoted.hpp"

namespace hv {

namespace {

bool key_held() {
  int n = 0;
  const Uint8* keys = SDL_GetKeyboardState(&n);
  return std::any_of(keys, keys + n, [](Uint8 k) { return k != 0; });
}

// Without a window nothing can wake a wait early, so it looks for signals this often.
constexpr std::int64_t windowless_slice_ns = 20'000'000;
// The exit status when the X server goes away under the program, or the window
// under it (EX_IOERR).
constexpr int lost_display_status = 74;

// The displays the environment names, for a message that none could be opened.
std::string named_displays() {
  std::string named;
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(var);
    if (value == nullptr || *value == '\0') continue;
    named += (named.empty() ? "" : " or ") + std::string(var) + "=" + shown_value(value);
  }
  return named.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : "cannot open " + named;
}

bool set(const char* value) { return value != nullptr && *value != '\0'; }

// SDL starts on Wayland when asked to by name, or when it is left to choose and there
// is no X display (with both, it takes X11).
bool wayland_chosen() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (set(asked)) return std::string(asked).rfind("wayland", 0) == 0;
  return set(SDL_getenv("WAYLAND_DISPLAY")) && !set(SDL_getenv("DISPLAY"));
}

// On a Wayland seat without a keyboard, X11 through XWayland where there is one.
void keep_off_a_seat_without_keyboard(const std::string& program_name) {
  if (!wayland_chosen() || wayland_seat_has_keyboard() != std::optional<bool>(false)) return;
  const char* x = SDL_getenv("DISPLAY");
  if (set(x)) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    std::fprintf(stderr,
                 "%s: the Wayland seat has no keyboard, and SDL's Wayland driver would crash on one that comes "
                 "later; using XWayland (DISPLAY=%s)\n",
                 program_name.c_str(), shown_value(x).c_str());
  } else {
    std::fprintf(stderr,
                 "%s: the Wayland seat has no keyboard, and SDL's Wayland driver may crash on one that comes "
                 "later; there is no XWayland (DISPLAY) to use instead\n",
                 program_name.c_str());
  }
}

}  // namespace

struct SdlHost::Impl : WaitSteps {
  explicit Impl(AppIdentity id)
      : identity(std::move(id)), speaker(identity.name), window(identity), trace(identity.name) {}

  AppIdentity identity;
  SignalWatch signals;  // first, so that every thread SDL starts has the signals blocked
  SdlSpeaker speaker;
  SdlWindow window;
  HostTrace trace;
  KeyReader keys;
  std::deque<InputEvent> pending;
  std::vector<InputEvent> scratch;
  std::uint8_t buttons = 0;
  bool video = false;
  bool video_failed = false;  // said once
  bool dragging = false;      // the frameless window, by the middle button
  bool quit = false;
  bool stopped = false;  // by the window or a signal: no tone plays out
  bool toggle_pending = false;
  int underruns_traced = 0;
  // Within a pass the program looks for input many times a millisecond: the X server
  // is read at most once a millisecond then, and always after a wait.
  std::int64_t last_empty_pump_ns = -pump_interval_ns;
  bool waited = true;
  static constexpr std::int64_t pump_interval_ns = 1'000'000;
  // On X11 SDL's pump reads the connection every time, a failed read when nothing
  // came. It runs when the last wait found the connection readable, when events are
  // queued already, for a while after input (an input method answers on a bus of its
  // own), when the program has not waited for a while (it may be busy for long), and
  // now and then for what SDL does by itself (the screen saver kept off); else only
  // SDL's own queue is read.
  bool display_readable = true;
  std::int64_t last_input_ns = 0, last_sdl_pump_ns = 0, last_display_wait_ns = 0;
  static constexpr std::int64_t busy_ns = 20'000'000;
  static constexpr std::int64_t after_input_ns = 250'000'000;
  static constexpr std::int64_t pump_anyway_ns = 30'000'000'000;
  bool sdl_pump_due(std::int64_t now);

  // The speaker off, wherever the program is left.
  void silence();
  // The X server's last call: the speaker off before the process ends.
  static inline Impl* live = nullptr;
  static void display_lost();

  bool start_video();
  void handle(const SDL_Event& e);
  void mouse(int x, int y);
  void pump();
  // Ends the program when the window was closed or a signal came.
  void check_end();
  // The steps of the waits.
  std::int64_t now_ns() override { return hv::monotonic_ns(); }
  void take_events() override {
    pump();
    check_end();
  }
  bool input_pending() const override { return !pending.empty(); }
  void service(std::int64_t now) override {
    trace_underruns(now);
    speaker.service(now);
  }
  // Told at the speaker's switches and services, the audio thread being no place to write.
  void trace_underruns(std::int64_t now) {
    const int total = speaker.underruns();
    if (total == underruns_traced) return;
    underruns_traced = total;
    trace.underruns(now, total);
  }
  std::int64_t next_service_ns() const override {
    return std::min(speaker.next_service_ns(), window.next_check_ns());
  }
  // Sleeps until t at most, waking early for window-system events.
  void sleep_until(std::int64_t t) override;
};

void SdlHost::Impl::mouse(int x, int y) {
  const Point p = window.to_screen(x, y);
  InputEvent m;
  m.kind = EventKind::mouse;
  m.x = p.x;
  m.y = p.y;
  m.buttons = buttons;
  pending.push_back(m);
}

void SdlHost::Impl::silence() {
  if (!speaker.sounding()) return;
  const std::int64_t now = hv::monotonic_ns();
  speaker.off(now);
  trace.tone_off(now);
}

void SdlHost::Impl::display_lost() {
  if (live == nullptr) return;
  live->silence();
  live->speaker.close();
}

void SdlHost::Impl::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
      // SDL lets go of every key; nothing may wait for text or repeat after Alt+Tab.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys.release_all();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) keys.focus_gained(x_letter_key_down(window.sdl_window(), 'q'));
      window.on_window_event(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      scratch.clear();
      // Toggles count by their net change, carried out once the events at hand are read.
      switch (keys.read(e, scratch)) {
        case KeyReader::HostKey::toggle_full_screen: toggle_pending = !toggle_pending; break;
        case KeyReader::HostKey::quit: quit = true; break;
        case KeyReader::HostKey::none: break;
      }
      pending.insert(pending.end(), scratch.begin(), scratch.end());
      break;
    case SDL_SYSWMEVENT: {
      x_note_event(e.syswm.msg);
      // From X's own motion events: SDL passes over one at the same place in the window
      // as the last, which is where a dragged window keeps the pointer.
      int x = 0, y = 0;
      if (dragging && x_pointer_motion(e.syswm.msg, x, y)) window.drag_to(x, y);
      break;
    }
    case SDL_MOUSEMOTION:
      mouse(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The program has no use for the middle button: it moves a window without a frame.
      if (e.button.button == SDL_BUTTON_MIDDLE && identity.start.frameless) {
        dragging = e.type == SDL_MOUSEBUTTONDOWN;
        if (dragging) window.start_drag(e.button.x, e.button.y);
        break;
      }
      const std::uint8_t bit = e.button.button == SDL_BUTTON_LEFT    ? button_left
                               : e.button.button == SDL_BUTTON_RIGHT ? button_right
                                                                     : 0;
      if (bit == 0) break;
      buttons = e.type == SDL_MOUSEBUTTONDOWN ? static_cast<std::uint8_t>(buttons | bit)
                                              : static_cast<std::uint8_t>(buttons & ~bit);
      mouse(e.button.x, e.button.y);
      break;
    }
    default: break;
  }
}

void SdlHost::Impl::pump() {
  if (!video) return;
  const std::int64_t now = hv::monotonic_ns();
  if (!waited && now - last_empty_pump_ns < pump_interval_ns) return;
  waited = false;
  if (sdl_pump_due(now)) {
    SDL_PumpEvents();
    last_sdl_pump_ns = now;
    display_readable = false;
  }
  SDL_Event e;
  // A signal is answered between any two events, however many are waiting.
  bool any = false;
  while (!signals.caught() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(e);
    any = true;
  }
  if (any) last_input_ns = now;
  last_empty_pump_ns = any ? -pump_interval_ns : now;
  if (x_window_destroyed()) return;  // it takes no more requests; the program ends
  if (toggle_pending && !signals.caught() && !quit) window.set_full_screen(!window.full_screen());
  toggle_pending = false;
  window.keep_full_screen(hv::monotonic_ns());
}

bool SdlHost::Impl::sdl_pump_due(std::int64_t now) {
  // Without X11 no wait is on the connection: the program counts as busy.
  if (display_readable || now - last_display_wait_ns >= busy_ns || now - last_input_ns < after_input_ns ||
      now - last_sdl_pump_ns >= pump_anyway_ns) {
    return true;
  }
  bool queued = false;
  return x_connection(window.sdl_window(), queued) < 0 || queued;
}

void SdlHost::Impl::check_end() {
  const int sig = signals.caught();
  const bool destroyed = sig == 0 && x_window_destroyed();
  if (sig == 0 && !quit && !destroyed) return;
  stopped = true;
  silence();
  // Drawing for a screen saver: its window going, or its SIGTERM, is the usual end.
  if (identity.start.foreign != 0 && (destroyed || sig == SIGTERM)) throw HostStop{0};
  if (destroyed) {
    std::fprintf(stderr, "%s: the window was destroyed by another program\n", identity.name.c_str());
    throw HostStop{lost_display_status};
  }
  if (quit && wayland_display_lost(window.sdl_window())) {
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "%s: lost the display %s\n", identity.name.c_str(),
                 shown_value(display != nullptr ? display : "wayland-0").c_str());
    throw HostStop{lost_display_status};
  }
  throw HostStop{sig != 0 ? 128 + sig : 0};
}

void SdlHost::Impl::sleep_until(std::int64_t t) {
  waited = true;
  const std::int64_t now = hv::monotonic_ns();
  if (t <= now) return;
  if (!video) {
    sleep_until_ns(std::min(t, now + windowless_slice_ns));
    return;
  }
  if (t == never) {
    SDL_Event e;
    if (SDL_WaitEvent(&e)) handle(e);
    display_readable = true;  // what else came is SDL's to read
    return;
  }
  // On X11 one wait on the connection, to the nanosecond: SDL's own waits in whole
  // milliseconds, which would need a second sleep for the rest.
  // On Wayland the same, unless a key is held: SDL repeats it itself, timed in its waits.
  bool queued = false;
  int fd = x_connection(window.sdl_window(), queued);
  const bool wayland = fd < 0 && !queued && !key_held() && (fd = window.wayland_wait_fd(queued)) >= 0;
  if (queued) return;
  if (fd >= 0) {
    if (wait_readable_until(std::array{fd, signals.wake_fd()}, t)) display_readable = true;
    last_display_wait_ns = hv::monotonic_ns();
    if (wayland) window.wayland_done_waiting();
    return;
  }
  // SDL waits in whole milliseconds; the last one is slept precisely.
  const std::int64_t ms = (t - now) / 1'000'000 - 1;
  if (ms >= 1) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::int64_t>(ms, 1'000'000)))) handle(e);
    display_readable = true;
  } else {
    sleep_until_ns(t);
  }
}

SdlHost::SdlHost(AppIdentity identity) {
  // The screen saver may run over a window; full screen keeps it off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Named before anything starts, so that the audio stream carries the name too.
  SDL_SetHint(SDL_HINT_APP_NAME, identity.name.c_str());
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, identity.name.c_str());
  impl_ = std::make_unique<Impl>(std::move(identity));
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  keep_compose_table_compiled(impl_->identity.command);
  hide_silent_buses(impl_->identity.name);
  SDL_Init(0);
  Impl::live = impl_.get();
}

SdlHost::~SdlHost() {
  impl_->signals.set_waker(nullptr);
  impl_->silence();
  // After Programmende the last tone plays out; a closed window or a signal ends at once.
  if (impl_->stopped) {
    impl_->speaker.close();
  } else {
    impl_->speaker.drain_and_close();
  }
  impl_->trace_underruns(hv::monotonic_ns());
  Impl::live = nullptr;
  impl_.reset();
  SDL_Quit();
}

std::int64_t SdlHost::monotonic_ns() { return hv::monotonic_ns(); }

LocalTime SdlHost::local_time() { return local_time_now(); }

void SdlHost::wait_until(std::int64_t deadline_ns) { hv::wait_until(*impl_, deadline_ns); }

void SdlHost::yield(bool may_block) {
  Impl& m = *impl_;
  m.take_events();
  m.service(monotonic_ns());
  if (!m.pending.empty() || !may_block) return;
  if (!m.video) {
    m.sleep_until(std::min(monotonic_ns() + windowless_slice_ns, m.speaker.next_service_ns()));
    return;
  }
  // Idle: nothing changes on the screen until input arrives.
  wait_for_input(m);
}

bool SdlHost::next_event(InputEvent& event) {
  Impl& m = *impl_;
  if (m.pending.empty()) m.pump();
  m.check_end();
  if (m.pending.empty()) return false;
  event = m.pending.front();
  m.pending.pop_front();
  return true;
}

bool SdlHost::Impl::start_video() {
  if (video || video_failed) return video;
  video_failed = true;
  watch_x_connection(identity.name, lost_display_status, &Impl::display_lost);
  // A window id is an X11 one, also where SDL would choose Wayland.
  const bool foreign = identity.start.foreign != 0;
  if (foreign && !SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Said before SDL tries one display after another, each with lines of its own.
  std::string lacking = lacking_for_display(false);
  if (lacking.empty() && !foreign) keep_off_a_seat_without_keyboard(identity.name);
  if (lacking.empty() && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    lacking = lacking_for_display(true);
    if (lacking.empty()) {
      std::fprintf(stderr, "%s: no display (%s: %s)\n", identity.name.c_str(), named_displays().c_str(),
                   SDL_GetError());
      return false;
    }
  }
  if (!lacking.empty()) {
    std::fprintf(stderr, "%s: no display (%s)\n", identity.name.c_str(), lacking.c_str());
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; a clock nobody
  // can see is no display, unless someone asked for such a driver by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    lacking = lacking_for_display(true);
    if (!lacking.empty()) {
      std::fprintf(stderr, "%s: no display (%s)\n", identity.name.c_str(), lacking.c_str());
    } else {
      std::fprintf(stderr, "%s: no display (%s; only SDL's %s video driver could start)\n", identity.name.c_str(),
                   named_displays().c_str(), driver.c_str());
    }
    return false;
  }
  // A screen of a depth SDL cannot draw on may offer a visual it can.
  std::string why;
  const int picked = driver == "x11" ? x_pick_visual(why) : 0;
  if (picked > 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (picked < 0 || (picked > 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
    std::fprintf(stderr, "%s: no display (%s)\n", identity.name.c_str(), picked < 0 ? why.c_str() : SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // X11 gives a window surface without OpenGL behind it: far less memory, threads and
  // CPU. Wayland has no such surface; there SDL draws it with the GPU or not at all.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, driver == "x11" ? "0" : "1");
  video = true;
  video_failed = false;
  // A signal wakes SDL's own waits too.
  signals.set_waker([] {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  compose_table_ready();
  return true;
}

int SdlHost::monitor_count() { return impl_->start_video() ? SDL_GetNumVideoDisplays() : -1; }

bool SdlHost::open_display(int width, int height) {
  Impl& m = *impl_;
  if (!m.start_video()) return false;
  std::string error;
  if (!m.window.open(width, height, error)) {
    std::fprintf(stderr, "%s: no window (%s)\n", m.identity.name.c_str(), error.c_str());
    return false;
  }
  return true;
}

void SdlHost::present(const Framebuffer& fb, bool pointer_shown) {
  const std::int64_t pixels = impl_->window.present(fb, pointer_shown);
  // Stamped once the picture has gone to the X server.
  if (impl_->trace.on()) impl_->trace.present(monotonic_ns(), pixels);
}

void SdlHost::speaker_on(double hz) {
  const std::int64_t now = monotonic_ns();
  impl_->trace_underruns(now);
  impl_->speaker.on(now, hz);
  impl_->trace.tone_on(now, hz);
}

void SdlHost::speaker_off() {
  const std::int64_t now = monotonic_ns();
  impl_->trace_underruns(now);
  impl_->speaker.off(now);
  impl_->trace.tone_off(now);
}

void SdlHost::keep_tone_log(bool keep) { impl_->speaker.keep_log(keep); }

void SdlHost::retry_sound_after(std::int64_t ns) { impl_->speaker.retry_after(ns); }

std::vector<ToneRecord> SdlHost::tone_log() {
  impl_->speaker.drain_and_close();
  impl_->trace_underruns(monotonic_ns());
  return impl_->speaker.log();
}

}  // namespace hv
