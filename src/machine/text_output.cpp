/*
 * Turns text bytes into glyph cells in the framebuffer. print_at places the text position, writes
 * the text and ends with a line feed, which scrolls at the bottom. A print that repeats the last
 * kept one over unchanged pixels skips the drawing but moves the position just the same. put_cells
 * goes around all this and leaves the text position alone.
 */
#include "machine/text_output.hpp"

#include <algorithm>
#include <span>

#include "machine/fonts.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"
#include "machine/ticks.hpp"

namespace hv {

namespace {

void draw_cell(int x, int bottom_y, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg) {
  Machine& m = machine();
  const int h = m.char_height;
  const std::span<const std::uint8_t> rows =
      h == 16 ? std::span<const std::uint8_t>(font_8x16[ch]) : std::span<const std::uint8_t>(font_8x14[ch]);
  m.fb.put_glyph(x, bottom_y - h + 1, rows, fg, bg);
}

void line_feed() {
  Machine& m = machine();
  const int h = m.char_height;
  // With 14-row cells on 350 rows, text_y 335 moves to 349; from 349 the picture scrolls and
  // text_y stays.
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
    // Wraps as soon as the last column is filled, so 80 characters from column 1 plus print_at's
    // own line feed advance two rows.
    if (m.text_x >= w) {
      m.text_x = 0;
      line_feed();
    }
    ++i;
  }
}

// Must name the same control bytes as write_text's switch, since those do more than fill a cell.
bool plain_cells(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c == 7 || c == 8 || c == 10 || c == 13; });
}

}  // namespace

void print_at(std::int16_t column, std::int16_t row, const std::string& text) {
  Machine& m = machine();
  hide_pointer();
  const int w = m.fb.width(), h_screen = m.fb.height(), h = m.char_height;
  // Positions before the first cell are never passed; they count as the first.
  const int c = std::max<int>(column, 1);
  int r = std::max<int>(row, 1);
  m.text_x = std::min(8 * (c - 1), w - 8);
  // Rows past the bottom count as the last: 350 / 14 = 25, so row 30 prints with text_y 349.
  if (h * (r - 1) > h_screen - h) r = h_screen / h;
  m.text_y = h * r - 1;
  // On its row, without control bytes, and the line feed after it without a scroll.
  const bool stays = m.text_x + 8 * static_cast<int>(text.size()) < w && m.text_y + h <= h_screen && plain_cells(text);
  KeptPrint& k = m.kept_print;
  const Rect cells{m.text_x, m.text_y - h + 1, m.text_x + 8 * static_cast<int>(text.size()) - 1, m.text_y};
  if (stays && k.x == m.text_x && k.bottom_y == m.text_y && k.char_height == h && k.fg == fore_colour &&
      k.bg == back_colour && k.width == w && k.height == h_screen && k.text == text &&
      !m.fb.changed_since(cells, k.stamp)) {
    m.fb.count_writes(static_cast<std::uint64_t>(8 * h) * text.size());
  } else {
    write_text(text);
    // Stamped after the writing, so the print's own pixels don't count as a change.
    if (stays) k = KeptPrint{text, cells.x0, cells.y1, h, fore_colour, back_colour, w, h_screen, m.fb.change_stamp()};
  }
  m.text_x = 0;
  line_feed();
}

void put_cells(int x, int bottom_y, const std::string& text, std::uint8_t fg, std::uint8_t bg) {
  hide_pointer();
  for (const char c : text) {
    draw_cell(x, bottom_y, static_cast<std::uint8_t>(c), fg, bg);
    x += 8;
  }
}

}  // namespace hv
