/*
 * Carries out menu choices and keeps three views of the options in step: the shared settings, the
 * lines painted on the panel and the text told to the host. on_menu_event finds the command by its
 * entry's text, paints the option's line and sets its field, then has tell_settings_shown describe
 * the result. Starting the clock leaves the panel for good. menu_table must be filled before the
 * first event.
 */
#include "frame/menu_commands.hpp"

#include "clock/clock_loop.hpp"
#include "clock/settings.hpp"
#include "frame/menu_table.hpp"
#include "ui/ui.hpp"

namespace hv {

namespace {

void report(std::int16_t row, const std::string& text) {
  fore_colour = 4;
  back_colour = 8;
  print_at(4, row, text);
}

const char* const date_on_text = "* Uhrzeit mit eingeblendetem Datum   ";
const char* const digital_on_text = "* zus\x84tzliche Digitalanzeige aktiv   ";
// The trailing blanks cover a longer line printed before in the same row: these 38 characters
// reach past the 37 of "- Uhrticken (15 Sek.) ist abgestellt."
const char* const tick_on_text = "* Uhrticken (15 Sek.) ist aktiviert   ";
const char* const chime_on_text = "* Analoguhr schl\x84gt zur vollen Stunde  ";

// What the panel says of each option, for the host's text alternative.
struct OptionWords {
  double Settings::*field;
  const char *on, *off;
};
const OptionWords option_words[] = {
    {&Settings::show_date, "Datum eingeblendet", "Datum ausgeblendet"},
    {&Settings::show_digital, "Digitalanzeige an", "Digitalanzeige aus"},
    {&Settings::tick_on, "Uhrticken an", "Uhrticken aus"},
    {&Settings::chime_on, "Stundenschlag an", "Stundenschlag aus"},
};

[[noreturn]] void start_program() {
  menu_remove();
  // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
  // and the "c" of "cken" is one.
  tell_showing(Scene::notice, "Die Uhr startet. Programmende durch Dr\x81" "cken einer beliebigen Taste.");
  for (int i = 0; i < 7; ++i) {
    fore_colour = 14;
    back_colour = 8;
    // The notice's spelling and its doubled pause are the program's own; keep both.
    print_at(4, 20, "Programmende durch dr\x81" "cken einer beliebiegen Taste!");
    pause(9);
    pause(9);
  }
  run_clock();
}

void show_about_box() {
  const std::int16_t answer =
      alert(icon_stop,
            "Horavant|Ein Programm von Marvola Software|Copyright (C) 1994 Marvola Software, Version 1,00 f\x81r|"
            "DOS ab der Version 5.x und 386ger PC.",
            1, "OK");
  (void)answer;
}

}  // namespace

void tell_settings_shown() {
  std::string label = "Einstellungen:";
  const char* between = " ";
  for (const OptionWords& o : option_words) {
    label += between;
    label += settings.*o.field == 1 ? o.on : o.off;
    between = ", ";
  }
  tell_showing(Scene::panel, label + ". Auswahl \x81" "ber die Men\x81zeile, F1 \x94" "ffnet sie.");
}

// Uses the same rows as on_menu_event, so that a later command overwrites the line in place; an
// option that is off prints nothing.
void report_options_on() {
  if (settings.show_date == 1) report(12, date_on_text);
  if (settings.show_digital == 1) report(14, digital_on_text);
  if (settings.tick_on == 1) report(16, tick_on_text);
  if (settings.chime_on == 1) report(18, chime_on_text);
}

void on_menu_event() {
  // Entries carry blanks in the table: index 6 holds " Datum einblenden ", compared below without
  // them. A label changed in menu_text must change here too, or its choice does nothing.
  const std::string choice = trim_blanks(menu_table[static_cast<std::size_t>(menu_index())]);

  if (choice == "Programmstart") start_program();
  if (choice == "Programmende") {
    clear_screen();
    end_program();
  }
  if (choice == "Datum einblenden") {
    report(12, date_on_text);
    settings.show_date = 1;
  }
  if (choice == "Digitalzeit aktiv") {
    report(14, digital_on_text);
    settings.show_digital = 1;
  }
  if (choice == "Ticken an") {
    report(16, tick_on_text);
    settings.tick_on = 1;
  }
  if (choice == "Stundenschlag an") {
    report(18, chime_on_text);
    settings.chime_on = 1;
  }
  if (choice == "Version") show_about_box();
  if (choice == "Einst.l\x94schen") {
    // start_options stays as it is, so a restart through start_up turns the command line's options
    // on again.
    settings = Settings{};
    report(12, "- Datum ist ausgeblendet.               ");
    report(14, "- Zus\x84tzliche Digitalanzeige aus.            ");
    report(16, "- Uhrticken (15 Sek.) ist abgestellt.         ");
    report(18, "- Stundenschlag ist abgeschaltet.            ");
  }
  tell_settings_shown();
}

}  // namespace hv
