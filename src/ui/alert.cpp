/*
 * Shows a modal box and returns the number of the button chosen. The layout is computed first and
 * only read from then on; the pixels beneath are saved before the box is drawn over them and put
 * back once there is an answer. While the box is up, a polling loop takes keys and clicks, and one
 * selected button carries a mark that the arrow keys move.
 */
#include "ui/alert.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "machine/keyboard.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"
#include "machine/text_output.hpp"
#include "seam/pc_keys.hpp"
#include "ui/alert_layout.hpp"
#include "ui/modal_watch.hpp"
#include "ui/panel.hpp"

namespace hv {

namespace {

constexpr std::uint8_t key_enter = 13, key_esc = 27, key_space = 32;

// The stop sign for 14-pixel cells, leftmost pixel in the highest bit.
constexpr std::array<std::uint32_t, 28> stop_sign = {
    0x00FFFF00, 0x01FFFF80, 0x030000C0, 0x06000060, 0x0C000030, 0x18000018, 0x3000000C,
    0x60000006, 0xC0000003, 0xCF7E79F3, 0xDF7EFDFB, 0xD818CD9B, 0xD818CD9B, 0xDF18CDFB,
    0xCF98CDF3, 0xC198CD83, 0xC198CD83, 0xDF98FD83, 0xCF187983, 0xC0000003, 0x60000006,
    0x3000000C, 0x18000018, 0x0C000030, 0x06000060, 0x030000C0, 0x01FFFF80, 0x00FFFF00};

// Paints the whole 32 x 28 block, clear bits in the face colour. The pointer is hidden first
// because the pixels go straight into the framebuffer.
void draw_icon(int x, int y) {
  Framebuffer& fb = machine().fb;
  hide_pointer();
  for (std::size_t r = 0; r < stop_sign.size(); ++r) {
    for (int c = 0; c < 32; ++c) {
      // Column 0 is bit 31, so the top row 0x00FFFF00 sets columns 8 to 23.
      const bool set = (stop_sign[r] >> (31 - c)) & 1U;
      fb.set(x + c, y + static_cast<int>(r), set ? panel_dark : panel_face);
    }
  }
}

// Input comes in while the processor is given away; without that call the button state would not
// change and the loop would not end.
void wait_for_release() {
  while (machine().mouse_buttons != 0) {
    show_pointer();
    give_processor();
  }
}

class Box {
 public:
  explicit Box(const AlertLayout& l) : l_(l) {}

  void draw(bool stop_icon) {
    draw_panel(l_.x0, l_.y0, l_.x0 + l_.width - 1, l_.y0 + l_.height - 1);
    if (stop_icon) draw_icon(l_.x0 + 4, l_.y0 + 3);
    for (int i = 1; i <= l_.n(); ++i) {
      put_cells(l_.text_x(), l_.line_bottom(i), l_.lines[static_cast<std::size_t>(i - 1)], panel_ink, panel_face);
    }
    const int by = l_.button_top();
    for (int j = 1; j <= l_.m(); ++j) {
      const int x = l_.button_x(j);
      const std::string& label = l_.labels[static_cast<std::size_t>(j - 1)];
      bevel_frame(x, by, x + l_.bw - 1, l_.button_bottom(), panel_light, panel_dark);
      // Centred at 8 pixels a character: "OK" on a button 32 wide starts (32 - 16) / 2 = 8 pixels
      // in.
      put_cells(x + (l_.bw - 8 * static_cast<int>(label.size())) / 2, by + l_.h + 2, label, panel_ink, panel_face);
    }
  }

  int answer(int default_button) {
    // A default outside 1 to m() falls back to the first button.
    select(default_button < 1 || default_button > l_.m() ? 1 : default_button);
    for (;;) {
      show_pointer();
      const Machine& mc = machine();
      const int px = mc.mouse_x, py = mc.mouse_y;
      const std::uint8_t buttons = mc.mouse_buttons;
      give_processor();
      Key key;
      // A key goes before a click seen in the same pass. Enter gives the marked button, but space
      // gives button 1 wherever the mark stands.
      if (take_key(key)) {
        if (key.ch == key_enter) return selected_;
        if (key.ch == key_esc) return 0;
        if (key.ch == key_space) return 1;
        if (key.scan == scan::left) select(selected_ == 1 ? l_.m() : selected_ - 1);
        if (key.scan == scan::right) select(selected_ == l_.m() ? 1 : selected_ + 1);
      } else if (buttons == button_left) {
        const int j = button_at(px, py);
        if (j > 0) return j;
      }
    }
  }

 private:
  void mark(int j, std::uint8_t light, std::uint8_t dark) {
    const int x = l_.button_x(j), by = l_.button_top();
    // The ring is two pixels wide and lies just outside the button's own frame, so drawing or
    // erasing it leaves the button intact.
    bevel_frame(x - 2, by - 2, x + l_.bw + 1, l_.button_bottom() + 2, light, dark);
  }

  void select(int j) {
    // The old mark is erased by drawing it in the face colour; at the first call selected_ is 0
    // and there is none to erase.
    if (selected_ > 0) mark(selected_, panel_face, panel_face);
    selected_ = j;
    mark(selected_, panel_light, panel_dark);
  }

  // The button whose frame holds the pixel strictly inside; 0 on none.
  int button_at(int px, int py) const {
    if (py <= l_.button_top() || py >= l_.button_bottom()) return 0;
    for (int j = 1; j <= l_.m(); ++j) {
      const int x = l_.button_x(j);
      if (px > x && px < x + l_.bw) return j;
    }
    return 0;
  }

  // Held by reference: the layout must outlive the box.
  const AlertLayout& l_;
  int selected_ = 0;
};

// The box as a line: its text, then its buttons.
std::string alert_words(const std::string& text, const std::string& buttons) {
  std::string words = text;
  std::replace(words.begin(), words.end(), '|', ' ');
  std::string choices = buttons;
  for (std::size_t i = choices.find('|'); i != std::string::npos; i = choices.find('|', i)) choices.replace(i, 1, ", ");
  return words + " (" + choices + ")";
}

}  // namespace

std::int16_t alert(std::int16_t icon, const std::string& text, std::int16_t default_button,
                   const std::string& buttons) {
  const std::optional<AlertLayout> layout =
      alert_layout(icon, text, buttons, screen_width(), screen_height(), char_height());
  // Leaves before the screen, the key queue or the modal watch is touched.
  if (!layout) return 0;
  const AlertLayout& l = *layout;

  // With an icon, text barely wider than the buttons pushes the last button and its
  // mark past the box's right edge; those pixels must come back as well.
  const int mark_right = l.button_x(l.m()) + l.bw + 1;
  modal_begins(Modal::alert);
  tell_passing(Scene::dialog, alert_words(text, buttons));
  // Must be taken before the box is drawn. With a button at x = 287 and bw = 96, mark_right is
  // 384, and that column is saved even where the box itself ends at 374.
  const SavedRect saved(l.x0, l.y0, std::max(l.x0 + l.width, mark_right), l.y0 + l.height);
  Box box(l);
  box.draw(icon == icon_stop);

  // Keys typed before the box was shown are not meant for it, nor is the press
  // that opened it.
  take_input();
  // take_input has just brought in what had already arrived, so those keys are thrown away
  // together with the queued ones.
  clear_keys();
  wait_for_release();

  const int answer = box.answer(default_button);
  // The picture comes back at once, even while the answering button is still held down; the wait
  // after it keeps that press from the caller.
  saved.restore();
  wait_for_release();
  tell_showing_again();
  // Comes after the restore, so that a watcher finds the screen as it was at modal_begins.
  modal_ends(Modal::alert);
  return static_cast<std::int16_t>(answer);
}

}  // namespace hv
