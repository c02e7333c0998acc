/*
 * Switches the screen mode, fills areas of the framebuffer and tells the host what the screen
 * shows. The mode switch sets the sizes, colours and text position that printing then starts from.
 * Drawing here hides the mouse pointer and leaves it hidden. A report from tell_showing is kept in
 * the machine, so that it can be repeated after a menu or box.
 */
#include "machine/screen.hpp"

#include <algorithm>

#include "machine/machine.hpp"
#include "machine/run_time_error.hpp"
#include "seam/cp437.hpp"

namespace hv {

std::uint8_t fore_colour = 15;
std::uint8_t back_colour = 0;

namespace {

constexpr int error_display_mode = 61;

}  // namespace

int screen_width() { return machine().fb.width(); }
int screen_height() { return machine().fb.height(); }
int char_height() { return machine().char_height; }

void set_screen_mode(std::int16_t mode) {
  Machine& m = machine();
  int w = 640, h = 0, ch = 0;
  if (mode == mode_350) {
    h = 350;
    ch = 14;
  } else if (mode == mode_480) {
    h = 480;
    ch = 16;
  } else {
    runtime_error(error_display_mode);
  }
  // Opened before any state changes, so a refusal leaves the former mode's sizes and colours in
  // place.
  if (!host().open_display(w, h)) runtime_error(error_display_mode);
  m.fb.resize(w, h);
  m.mode = mode;
  m.char_height = ch;
  fore_colour = 15;
  back_colour = 0;
  // A new mode forgets the menu bar; the bar sees the count change.
  ++m.mode_sets;
  hide_pointer();
  // Going from 480 to 350 rows, a pointer at y 400 moves to 349.
  m.mouse_x = std::min(m.mouse_x, w - 1);
  m.mouse_y = std::min(m.mouse_y, h - 1);
  m.text_x = 0;
  m.text_y = ch - 1;
}

void clear_screen() {
  Machine& m = machine();
  hide_pointer();
  // Colour 0, whatever back_colour holds; both current colours stay.
  m.fb.fill(0, 0, m.fb.width() - 1, m.fb.height() - 1, 0);
  m.text_x = 0;
  m.text_y = m.char_height - 1;
}

void fill_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  hide_pointer();
  machine().fb.fill(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), fore_colour);
}

void tell_showing(Scene scene, const std::string& label, const std::string& time) {
  Showing& now = machine().showing;
  now.scene = scene;
  // Copied into the room the texts had: a clock that runs for years keeps its memory.
  const std::string label_utf8 = utf8_from_cp437(label), time_utf8 = utf8_from_cp437(time);
  now.label.assign(label_utf8.data(), label_utf8.size());
  now.time.assign(time_utf8.data(), time_utf8.size());
  host().showing(now);
}

// Not kept, so tell_showing_again still finds the program's own report.
void tell_passing(Scene scene, const std::string& label) { host().showing(Showing{scene, utf8_from_cp437(label), ""}); }

void tell_showing_again() { host().showing(machine().showing); }

}  // namespace hv
