// Small programs on the real machine, for the window, keyboard, mouse and speaker
// tests and for measurements. The first argument names the program.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/sdl/sdl_host.hpp"
#include "machine/machine.hpp"
#include "machine/tick_clock.hpp"
#include "ui/ui.hpp"

namespace {

std::string what;
std::string option;

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::fflush(stdout);
}

void box(std::uint8_t colour, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
  hv::fore_colour = colour;
  hv::fill_box(x0, y0, x1, y1);
}

// Known colours at known places, for the screenshot checks.
void draw_350() {
  hv::set_screen_mode(16);
  box(8, 0, 0, 639, 349);
  box(4, 100, 100, 139, 139);
  box(14, 600, 310, 639, 349);
}

void draw_480() {
  hv::set_screen_mode(18);
  box(1, 0, 0, 639, 479);
  box(2, 200, 200, 239, 239);
  box(15, 320, 240, 320, 240);
}

// Reports every key as the queue holds it and as read_key gives it, and every change
// of the mouse buttons. 'n' goes on to the 640 x 480 screen, 'q' ends.
void window_program() {
  draw_350();
  hv::show_pointer();
  hv::give_processor();
  say("ready 350");
  hv::Machine& m = hv::machine();
  std::uint8_t buttons = 0;
  for (;;) {
    hv::give_processor();
    if (m.mouse_buttons != buttons) {
      buttons = m.mouse_buttons;
      say("mouse %d %d %u", m.mouse_x, m.mouse_y, buttons);
    }
    while (!m.keys.empty()) {
      const hv::Key k = m.keys.front();
      const std::string text = hv::read_key();
      std::string hex;
      for (const char c : text) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        hex += b;
      }
      say("key %u %u %s", k.ch, k.scan, hex.c_str());
      if (k.ch == 'q') hv::end_program();
      if (k.ch == 'n') {
        draw_480();
        hv::show_pointer();
        hv::give_processor();
        say("ready 480");
      }
    }
  }
}

// The screen waiting for a key that never comes.
void idle_program() {
  hv::set_screen_mode(16);
  box(8, 0, 0, 639, 349);
  hv::give_processor();
  say("ready");
  for (;;) hv::read_key();
}

// The clock's rhythm: print, then pause 18 ticks; with "tick", a tick tone every
// fifth pass.
void redraw_program() {
  hv::set_screen_mode(18);
  say("ready");
  for (int pass = 1;; ++pass) {
    hv::fore_colour = 8;
    hv::back_colour = 0;
    hv::print_at(35, 22, hv::time_text());
    if (option == "tick" && pass % 5 == 0) hv::sound(420, 0);
    hv::pause(18);
  }
}

// Pausing without a window, for ever.
void sleep_program() {
  say("ready");
  for (;;) hv::pause(18);
}

// How late pauses end after their boundary.
void pause_program() {
  if (option == "window") hv::set_screen_mode(16);
  hv::pause(1);
  std::int64_t worst = 0, sum = 0;
  int over_ms = 0;
  const int n = 200;
  for (int i = 0; i < n; ++i) {
    const std::int64_t target = hv::tick_index(hv::host().monotonic_ns()) + 2;
    hv::pause(1);
    const std::int64_t late = hv::host().monotonic_ns() - hv::tick_boundary_ns(target);
    worst = std::max(worst, late);
    sum += late;
    if (late > 1'000'000) ++over_ms;
  }
  say("pause late mean %lld us worst %lld us, %d of %d over 1 ms", static_cast<long long>(sum / n / 1000),
      static_cast<long long>(worst / 1000), over_ms, n);
  hv::end_program();
}

void tone_program() {
  hv::pause(1);
  hv::sound(420, 0);
  hv::end_program();
}

void sweep_tones() {
  for (std::int16_t f = 180; f <= 310; f = static_cast<std::int16_t>(f + 10)) hv::sound(f, 1);
  for (std::int16_t f = 320; f >= 130; f = static_cast<std::int16_t>(f - 10)) hv::sound(f, 1);
}

void sweep_program() {
  hv::pause(1);
  sweep_tones();
  hv::end_program();
}

// The hourly chime's sweep in a window, over and over.
void chime_program() {
  draw_480();
  hv::give_processor();
  say("ready");
  for (;;) sweep_tones();
}

// The X server's answer to a refused update, for the last request the window sent:
// the process's own error handler is given it, as Xlib would give it.
bool refuse_last_request() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  const XErrorHandler handler = XSetErrorHandler(nullptr);
  XSetErrorHandler(handler);
  // Xlib counts requests sent through XCB the next time it uses the connection.
  XFlush(d);
  XErrorEvent e{};
  e.display = d;
  e.serial = NextRequest(d) - 1;
  e.error_code = BadAlloc;
  e.request_code = X_PutImage;
  return handler && handler(d, &e) == 0;
}

// A picture whose last update the X server refuses at 'r': a pixel changed, shown,
// refused, and changed back. 'q' ends.
void refuse_program() {
  draw_480();
  hv::give_processor();
  say("ready");
  for (;;) {
    const std::string key = hv::read_key();
    if (key == "q") hv::end_program();
    if (key != "r") continue;
    box(14, 320, 240, 320, 240);
    hv::give_processor();
    const bool refused = refuse_last_request();
    box(15, 320, 240, 320, 240);
    hv::give_processor();
    say(refused ? "refused" : "not refused");
  }
}

// A picture of SDL's that is never given back, for the leak checker to find.
void leak_program() {
  draw_350();
  hv::give_processor();
  static SDL_Surface* volatile lost;
  lost = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_XRGB8888);
  say(lost ? "leaked" : "no surface");
  lost = nullptr;
  hv::end_program();
}

// A tick tone every second or so, for ever.
void ticking_program() {
  say("ready");
  for (;;) {
    hv::sound(420, 0);
    hv::pause(18);
  }
}

// Tick tones a few ticks apart, the device staying open between them.
void tones_program() {
  hv::pause(1);
  for (int i = 0; i < 5; ++i) {
    hv::sound(420, 0);
    hv::pause(2);
  }
  hv::end_program();
}

// Two tones of duration 1, counted in ticks.
void ticks_program() {
  hv::pause(1);
  const std::int64_t t0 = hv::tick_index(hv::host().monotonic_ns());
  hv::sound(420, 1);
  hv::sound(420, 1);
  say("ticks %lld", static_cast<long long>(hv::tick_index(hv::host().monotonic_ns()) - t0));
  hv::end_program();
}

void entry() {
  if (what == "window") window_program();
  if (what == "idle") idle_program();
  if (what == "redraw") redraw_program();
  if (what == "pause") pause_program();
  if (what == "sleep") sleep_program();
  if (what == "tone") tone_program();
  if (what == "sweep") sweep_program();
  if (what == "ticks") ticks_program();
  if (what == "tones") tones_program();
  if (what == "chime") chime_program();
  if (what == "ticking") ticking_program();
  if (what == "leak") leak_program();
  if (what == "refuse") refuse_program();
  hv::runtime_error(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  what = argv[1];
  if (argc > 2) option = argv[2];
  hv::SdlHost host(hv::AppIdentity{"Horavant", nullptr, 0});
  host.keep_tone_log(true);
  const int code = hv::run_program(host, hv::Program{entry, [] {}, nullptr, "Horavant"});
  for (const hv::ToneRecord& t : host.tone_log()) {
    say("tone %.6f %.6f %.6f %lld %lld %lld", t.on_frame, t.off_frame, t.hz, static_cast<long long>(t.start_ns),
        static_cast<long long>(t.end_ns), static_cast<long long>(t.sounded_ns));
  }
  return code;
}
