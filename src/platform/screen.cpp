/*
 * Draws text and boxes into the machine's framebuffer and keeps the text position there. The
 * position names a cell by its left edge and its bottom pixel row, which is why a fresh screen
 * starts at character height less one. set_screen_mode gives the sizes the other functions count
 * with, and the drawing functions hide the mouse pointer before they change pixels.
 */
#include "platform/screen.hpp"

#include <algorithm>

#include "platform/fonts.hpp"
#include "platform/machine.hpp"
#include "platform/menu_bar.hpp"
#include "platform/program_frame.hpp"
#include "platform/ticks.hpp"

namespace hv {

std::uint8_t fore_colour = 15;
std::uint8_t back_colour = 0;

namespace {

constexpr int error_display_mode = 61;

// With 16-row characters and bottom_y 15 the cell covers rows 0 to 15. Bit 0x80 is the leftmost
// pixel; clear bits are painted in bg, so old contents vanish.
void draw_cell(int x, int bottom_y, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
  Machine& m = machine();
  const int h = m.char_height;
  const int top = bottom_y - h + 1;
  for (int r = 0; r < h; ++r) {
    const std::uint8_t bits = h == 16 ? font_8x16[ch][r] : font_8x14[ch][r];
    for (int c = 0; c < 8; ++c) {
      m.fb.set(x + c, top + r, (bits & (0x80 >> c)) ? fg : bg);
    }
  }
}

void line_feed() {
  Machine& m = machine();
  const int h = m.char_height;
  // With 480 rows and 16-row characters, 463 moves to 479; from 479 the picture scrolls instead
  // and the position stays on the last line.
  if (m.text_y + h > m.fb.height()) {
    m.fb.scroll_up(h, back_colour);
  } else {
    m.text_y += h;
  }
}

// Writes the text at the text position: runs of glyphs, wrapping at the right edge,
// and the four control bytes.
void write_text(const std::string& text) {
  Machine& m = machine();
  const int w = m.fb.width();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    switch (ch) {
      case 13: m.text_x = 0; ++i; continue;
      case 10: line_feed(); ++i; continue;
      case 8:
        // Moves back without erasing, and stays put in the first column.
        if (m.text_x - 8 >= 0) m.text_x -= 8;
        ++i;
        continue;
      case 7: beep(); ++i; continue;
      default: break;
    }
    draw_cell(m.text_x, m.text_y, ch, fore_colour, back_colour);
    m.text_x += 8;
    if (m.text_x >= w) {
      m.text_x = 0;
      line_feed();
    }
    ++i;
  }
}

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
  // The display is opened before any state changes, so a refusal leaves the old mode and picture
  // in place.
  if (!host().open_display(w, h)) runtime_error(error_display_mode);
  m.fb.resize(w, h);
  m.mode = mode;
  m.char_height = ch;
  fore_colour = 15;
  back_colour = 0;
  menu_drop_bar();
  hide_pointer();
  // Keeps the mouse inside a smaller screen: y 479 becomes 349 in the 350-row mode.
  m.mouse_x = std::min(m.mouse_x, w - 1);
  m.mouse_y = std::min(m.mouse_y, h - 1);
  m.text_x = 0;
  m.text_y = ch - 1;
}

void clear_screen() {
  Machine& m = machine();
  hide_pointer();
  m.fb.fill(0, 0, m.fb.width() - 1, m.fb.height() - 1, 0);
  m.text_x = 0;
  m.text_y = m.char_height - 1;
}

// The corners may come in any order, and both belong to the box.
void fill_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  hide_pointer();
  machine().fb.fill(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), fore_colour);
}

void print_at(std::int16_t column, std::int16_t row, const std::string& text) {
  Machine& m = machine();
  hide_pointer();
  const int w = m.fb.width(), h_screen = m.fb.height(), h = m.char_height;
  // Positions before the first cell are never passed; they count as the first.
  const int c = std::max<int>(column, 1);
  int r = std::max<int>(row, 1);
  m.text_x = std::min(8 * (c - 1), w - 8);
  // A row below the screen becomes the last one: with 350 rows and 14-row characters, row 30
  // becomes 25 and text_y 349.
  if (h * (r - 1) > h_screen - h) r = h_screen / h;
  m.text_y = h * r - 1;
  write_text(text);
  m.text_x = 0;
  line_feed();
}

// Unlike print_at, this neither wraps nor obeys control bytes, and it leaves the text position
// alone.
void put_cells(int x, int bottom_y, const std::string& text, std::uint8_t fg, std::uint8_t bg) {
  hide_pointer();
  for (const char c : text) {
    draw_cell(x, bottom_y, static_cast<std::uint8_t>(c), fg, bg);
    x += 8;
  }
}

}  // namespace hv
