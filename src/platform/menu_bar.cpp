/*
 * The table of texts becomes titles with column ranges, and both the painting and the mouse test
 * work from these. A poll picks a starting title from F1 or a mouse button, runs the modal
 * interaction and leaves the choice in chosen_index for the handler to read.
 */
#include "platform/menu_bar.hpp"

#include <algorithm>

#include "platform/keyboard.hpp"
#include "platform/machine.hpp"
#include "platform/menu_layout.hpp"
#include "platform/modal_watch.hpp"
#include "platform/panel.hpp"
#include "platform/program_frame.hpp"
#include "platform/screen.hpp"

namespace hv {

namespace {

constexpr int error_no_title = 3;

MenuLayout layout;
void (*menu_handler)() = nullptr;
std::int16_t chosen_index = 0;

// The groups of the table: a title, its entries up to the next empty entry; an
// empty entry where a title would be ends the bar.
MenuLayout read_groups(const TextArray& table) {
  const std::vector<std::string>& items = table.items;
  MenuLayout l;
  l.installed = true;
  std::size_t i = 0;
  int column = 2;
  while (i < items.size() && !items[i].empty()) {
    MenuTitle t;
    t.text = items[i];
    t.index = static_cast<int>(i);
    t.first_column = column;
    t.end_column = column + static_cast<int>(t.text.size());
    // One column stays free between titles: a first title of 5 characters covers columns 2 to 6,
    // and the next starts at 8.
    column = t.end_column + 1;
    for (++i; i < items.size() && !items[i].empty(); ++i) {
      t.entries.push_back(items[i]);
      t.longest = std::max(t.longest, static_cast<int>(items[i].size()));
    }
    // Steps over the empty item that closed the entries; a second empty item right after it ends
    // the outer loop.
    ++i;
    l.titles.push_back(std::move(t));
  }
  return l;
}

}  // namespace

MenuLayout& menu_layout() { return layout; }

int title_at(int px, int py) {
  if (!layout.installed || py < 0 || py > char_height() + 4) return -1;
  for (std::size_t k = 0; k < layout.titles.size(); ++k) {
    const MenuTitle& t = layout.titles[k];
    if (px >= 8 * t.first_column && px <= 8 * t.end_column) return static_cast<int>(k);
  }
  return -1;
}

void menu_install(const TextArray& table) {
  // Checked before layout is replaced, so the error leaves an installed bar as it was.
  if (table.items.empty() || table.items[0].empty()) runtime_error(error_no_title);
  layout = read_groups(table);
  const int h = char_height();
  draw_panel(0, 0, screen_width() - 2, h + 3);
  for (const MenuTitle& t : layout.titles) put_cells(8 * t.first_column, h + 1, t.text, panel_ink, panel_face);
  show_pointer();
}

void menu_set_handler(void (*handler)()) { menu_handler = handler; }

void menu_poll() {
  // A poll without a choice leaves 0, which no entry can have, because item 0 of the table is a
  // title.
  chosen_index = 0;
  show_pointer();
  const Machine& m = machine();
  // Position and buttons are copied together before give_processor, so a press taken in there
  // counts from the next poll on.
  const int px = m.mouse_x, py = m.mouse_y;
  const std::uint8_t buttons = m.mouse_buttons;
  give_processor();
  int start = -1;
  Key key;
  // A waiting key goes before the mouse: one other than F1 is used up without effect, and a held
  // button is then ignored in this poll.
  if (take_key(key)) {
    if (key.ch == 0 && key.scan == scan::f1 && layout.installed) start = 0;
  } else if (buttons != 0) {
    start = title_at(px, py);
  }
  if (start < 0) return;
  modal_begins(Modal::menu);
  const int choice = run_menu_interaction(start);
  modal_ends(Modal::menu);
  if (choice < 0) return;
  chosen_index = static_cast<std::int16_t>(choice);
  // Called last, when the modal loop has been reported as ended and menu_index already gives the
  // new choice.
  if (menu_handler != nullptr) menu_handler();
}

std::int16_t menu_index() { return chosen_index; }

void menu_remove() { layout = MenuLayout{}; }

void menu_drop_bar() { layout = MenuLayout{}; }

}  // namespace hv
