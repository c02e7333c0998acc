/*
 * Turns a table of strings into a menu bar and serves it by polling. Installing parses the table
 * into the machine's MenuState and draws the titles; each poll looks at one key or the mouse
 * buttons and, if they start a menu, runs the modal interaction and then the handler. Choices are
 * reported as indexes into the original table, not as title and entry.
 */
#include "ui/menu_bar.hpp"

#include <algorithm>

#include "machine/keyboard.hpp"
#include "machine/machine.hpp"
#include "machine/run_time_error.hpp"
#include "machine/screen.hpp"
#include "machine/text_output.hpp"
#include "seam/pc_keys.hpp"
#include "ui/menu_interaction.hpp"
#include "ui/modal_watch.hpp"
#include "ui/panel.hpp"

namespace hv {

namespace {

constexpr int error_no_title = 3;

// The groups of the table: a title, its entries up to the next empty entry; an
// empty entry where a title would be ends the bar.
std::vector<MenuTitle> read_groups(const TextArray& table) {
  const std::vector<std::string>& items = table.items;
  std::vector<MenuTitle> titles;
  std::size_t i = 0;
  int column = 2;
  while (i < items.size() && !items[i].empty()) {
    MenuTitle t;
    t.text = items[i];
    // For File, Open, Quit, "", Help, About, the titles have index 0 and 4, so About is reported
    // as 4 + 1 = 5. File spans columns 2 to 6, the end not included, and Help starts at 7.
    t.index = static_cast<int>(i);
    t.first_column = column;
    t.end_column = column + static_cast<int>(t.text.size());
    column = t.end_column + 1;
    for (++i; i < items.size() && !items[i].empty(); ++i) {
      t.entries.push_back(items[i]);
      t.longest = std::max(t.longest, static_cast<int>(items[i].size()));
    }
    // Steps over the empty entry; if the table ended without one, i passes the end and the outer
    // loop stops.
    ++i;
    titles.push_back(std::move(t));
  }
  return titles;
}

}  // namespace

MenuState& menu_state() { return machine().menu; }

bool menu_installed() {
  const Machine& m = machine();
  // The count of mode sets noted at installation must still be current; a later mode change makes
  // the bar count as gone though installed stays true.
  return m.menu.installed && m.menu.mode_set == m.mode_sets;
}

int title_at(int px, int py) {
  if (!menu_installed() || py < 0 || py > char_height() + 4) return -1;
  const std::vector<MenuTitle>& titles = menu_state().titles;
  for (std::size_t k = 0; k < titles.size(); ++k) {
    const MenuTitle& t = titles[k];
    if (px >= 8 * t.first_column && px <= 8 * t.end_column) return static_cast<int>(k);
  }
  return -1;
}

void menu_install(const TextArray& table) {
  // F1 opens title 0, so the bar needs at least one title.
  if (table.items.empty() || table.items[0].empty()) runtime_error(error_no_title);
  MenuState& bar = menu_state();
  bar.titles = read_groups(table);
  bar.installed = true;
  bar.mode_set = machine().mode_sets;
  const int h = char_height();
  draw_panel(0, 0, screen_width() - 2, h + 3);
  for (const MenuTitle& t : bar.titles) put_cells(8 * t.first_column, h + 1, t.text, panel_ink, panel_face);
  show_pointer();
}

void menu_set_handler(void (*handler)()) { menu_state().handler = handler; }

void menu_poll() {
  menu_state().chosen_index = 0;
  show_pointer();
  const Machine& m = machine();
  // Taken before the processor is given away, so that position and buttons belong to the same
  // moment.
  const int px = m.mouse_x, py = m.mouse_y;
  const std::uint8_t buttons = m.mouse_buttons;
  give_processor();
  int start = -1;
  Key key;
  if (take_key(key)) {
    if (key.ch == 0 && key.scan == scan::f1 && menu_installed()) start = 0;
  } else if (buttons != 0) {
    start = title_at(px, py);
  }
  if (start < 0) return;
  modal_begins(Modal::menu);
  // The buttons go along so that a press already held on the title isn't taken for a new one
  // inside the list.
  const int choice = run_menu_interaction(start, px, py, buttons);
  modal_ends(Modal::menu);
  // Ended without a choice: chosen_index keeps the 0 set above and the handler isn't called.
  if (choice < 0) return;
  MenuState& bar = menu_state();
  // Stored before the handler runs, so the handler can ask menu_index which entry it was.
  bar.chosen_index = static_cast<std::int16_t>(choice);
  if (bar.handler != nullptr) bar.handler();
}

std::int16_t menu_index() { return menu_state().chosen_index; }

void menu_remove() {
  MenuState& bar = menu_state();
  // The handler is kept, so a bar installed later calls it again unless it is replaced or cleared.
  bar.installed = false;
  bar.titles.clear();
}

}  // namespace hv
