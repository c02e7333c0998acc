// The modal loop of a menu interaction: titles, the open list and its highlight.
#include "ui/menu_interaction.hpp"

#include <string>
#include <vector>

#include "machine/keyboard.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"
#include "machine/text_output.hpp"
#include "seam/pc_keys.hpp"
#include "ui/panel.hpp"

namespace hv {

namespace {

class Interaction {
 public:
  Interaction(int start, int px, int py, std::uint8_t buttons)
      : titles_(menu_state().titles), k_(start), px_(px), py_(py), buttons_(buttons) {}

  int run() {
    toggle_title();
    open_list();
    int choice = -1;
    for (;;) {
      show_pointer();
      const Machine& m = machine();
      // A pointer that stands still with no button down leaves the keys in charge;
      // a press is a left button that was up in the pass before.
      const bool acts = m.mouse_x != px_ || m.mouse_y != py_ || m.mouse_buttons != 0;
      const bool pressed = (m.mouse_buttons & button_left) != 0 && (buttons_ & button_left) == 0;
      px_ = m.mouse_x;
      py_ = m.mouse_y;
      buttons_ = m.mouse_buttons;
      if (acts) {
        const int on = title_at(px_, py_);
        if (on >= 0) {
          if (on != k_) switch_to(on);
        } else if (open_ && pointer_rule(px_, py_, buttons_, pressed, choice)) {
          break;
        }
      }
      give_processor();
      Key key;
      if (take_key(key) && key_rule(key, choice)) break;
    }
    toggle_title();
    close_list();
    tell_showing_again();
    // The handler must not see the press that made the choice.
    while (machine().mouse_buttons != 0) {
      show_pointer();
      give_processor();
    }
    return choice;
  }

 private:
  const MenuTitle& title() const { return titles_[static_cast<std::size_t>(k_)]; }
  int entry_count() const { return static_cast<int>(title().entries.size()); }
  int row_height() const { return char_height() + 2; }

  void toggle_title() {
    const MenuTitle& t = title();
    xor_rect(8 * t.first_column, 2, 8 * t.end_column - 1, char_height(), highlight_mask);
  }

  void toggle_entry(int j) {
    const int step = row_height();
    xor_rect(lx_ + 5, ly_ + j * step - 5, lx_ + w_ - 5, ly_ + (j + 1) * step - 6, highlight_mask);
  }

  void open_list() {
    const MenuTitle& t = title();
    const int h = char_height(), step = row_height(), n = entry_count();
    w_ = 8 * (t.longest + 2);
    const int d = (n + 1) * step;
    entry_ = 0;
    // Too large for the screen: the title stays highlighted without a list.
    if (w_ > screen_width() - 17 || d > screen_height() - 2 * h - 5) return;
    lx_ = 8 * t.first_column;
    ly_ = h + 4;
    saved_ = SavedRect(lx_, ly_, lx_ + w_ + 1, ly_ + d + 1);
    draw_panel(lx_, ly_, lx_ + w_ + 1, ly_ + d + 1);
    for (int j = 1; j <= n; ++j) {
      put_cells(lx_ + 8, ly_ + step / 2 + j * step - 1, t.entries[static_cast<std::size_t>(j - 1)], panel_ink,
                panel_face);
    }
    open_ = true;
    if (n > 0) move_to(1);
    tell();
  }

  void close_list() {
    if (!open_) return;
    saved_.restore();
    saved_ = SavedRect{};
    open_ = false;
    entry_ = 0;
  }

  void switch_to(int k) {
    toggle_title();
    close_list();
    k_ = k;
    toggle_title();
    open_list();
  }

  void move_to(int j) {
    if (entry_ >= 1) toggle_entry(entry_);
    entry_ = j;
    toggle_entry(entry_);
    tell();
  }

  // The host hears which title is open and which entry is highlighted.
  void tell() {
    std::string label = "Men\x81 " + trimmed(title().text);
    if (open_ && entry_ >= 1) label += ": " + trimmed(title().entries[static_cast<std::size_t>(entry_ - 1)]);
    if (label == told_) return;
    told_ = label;
    tell_passing(Scene::menu, label);
  }

  static std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
  }

  // Returns true when the pointer ends the interaction.
  bool pointer_rule(int px, int py, std::uint8_t buttons, bool pressed, int& choice) {
    const int step = row_height();
    const int r = (py - ly_ + step / 2) / step;
    const bool inside = r >= 1 && r <= entry_count() && px >= lx_ - 2 && px <= lx_ + 8 * title().longest - 2;
    if (inside) {
      // A press chooses the entry under the pointer; a button held since the press
      // on the title chooses the entry highlighted when the pass began.
      const int j = entry_;
      if (r != j) move_to(r);
      if (buttons == button_left) {
        choice = title().index + (pressed ? r : j);
        return true;
      }
    }
    return buttons == button_right;
  }

  // Returns true when the key ends the interaction.
  bool key_rule(Key key, int& choice) {
    const int count = static_cast<int>(titles_.size()), n = entry_count();
    switch (key.scan) {
      case scan::esc:
      case scan::del:
        return true;
      case scan::left:
        switch_to(k_ == 0 ? count - 1 : k_ - 1);
        return false;
      case scan::right:
        switch_to(k_ == count - 1 ? 0 : k_ + 1);
        return false;
      case scan::up:
        if (!open_) return true;
        if (n > 0) move_to(entry_ <= 1 ? n : entry_ - 1);
        return false;
      case scan::down:
        if (!open_) return true;
        if (n > 0) move_to(entry_ >= n ? 1 : entry_ + 1);
        return false;
      case scan::enter:
        if (!open_ || entry_ < 1) return false;
        choice = title().index + entry_;
        return true;
      default:
        return false;
    }
  }

  const std::vector<MenuTitle>& titles_;
  int k_;
  bool open_ = false;
  int entry_ = 0;  // highlighted entry of the open list, 1 to n; 0 on none
  int lx_ = 0, ly_ = 0, w_ = 0;
  SavedRect saved_;
  std::string told_;
  // The pointer and buttons as the pass before saw them.
  int px_, py_;
  std::uint8_t buttons_;
};

}  // namespace

int run_menu_interaction(int start_title, int px, int py, std::uint8_t buttons) {
  return Interaction(start_title, px, py, buttons).run();
}

}  // namespace hv
