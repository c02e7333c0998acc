/*
 * Defines the program's start and the reset of its variables, which horavant_program hands to the
 * runtime with the menu text. start_up turns start_options into settings and fills menu_table,
 * then goes straight to the clock or shows the title screen and polls the menu. From there,
 * control passes to on_menu_event, which looks its choice up in the same menu_table.
 */
#include "frame/program.hpp"

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "frame/command_line.hpp"
#include "frame/menu_commands.hpp"
#include "frame/menu_table.hpp"
#include "frame/menu_text.hpp"
#include "title/title_screen.hpp"
#include "ui/ui.hpp"

namespace hv {

TextArray menu_table;

namespace {

void reset_variables() {
  settings = Settings{};
  remove_array(menu_table);
  reset_clock_values();
}

void read_menu_table() {
  size_array(menu_table, 21);
  // The built-in text has 16 items, so "!!" lands at index 15; a longer menu must still fit the
  // size above.
  std::size_t i = 0;
  read_item(menu_table[i]);
  while (menu_table[i] != "!!") read_item(menu_table[++i]);
  // The last menu thus ends with an empty item, as the others do.
  menu_table[i] = "";
}

[[noreturn]] void start_up() {
  settings.show_date = 0;
  settings.show_digital = 0;
  settings.tick_on = 0;
  settings.chime_on = 0;
  // The options the command line asked for, on at every start.
  if (start_options.show_date) settings.show_date = 1;
  if (start_options.show_digital) settings.show_digital = 1;
  if (start_options.tick_on) settings.tick_on = 1;
  if (start_options.chime_on) settings.chime_on = 1;

  read_menu_table();
  // Does not return; on this path start_up sets no screen mode and installs no menu.
  if (start_options.straight_to_clock) run_clock(true);

  set_screen_mode(mode_350);
  fore_colour = 8;
  fill_box(0, 0, 639, 349);

  menu_install(menu_table);
  show_title_screen();
  report_options_on();
  tell_settings_shown();
  menu_set_handler(on_menu_event);
  for (;;) menu_poll();
}

}  // namespace

const ProgramWords& program_words() {
  static const ProgramWords words{
      .name = program_name,
      .command = "horavant",
      .ended = "Horavant wurde beendet.",
      .failed = "Horavant konnte nicht laufen: ",
      .cannot_load = "Horavant konnte nicht laden",
      .needs_server = "Die Seite braucht einen Webserver, etwa: scripts/web.sh --serve",
      .as_file = "als Datei ge\u00f6ffnet",
      .restart = "Neu starten",
      .needs_script = "Horavant braucht JavaScript.",
  };
  return words;
}

const Program& horavant_program() {
  static const Program program{start_up, reset_variables, &menu_text, program_name};
  return program;
}

}  // namespace hv
