#include "title/title_screen.hpp"

#include "ui/ui.hpp"

namespace hv {

void draw_title_picture() {
  fore_colour = 4;
  back_colour = 8;
  for (std::int16_t row = 12; row <= 15; ++row) print_at(27, row, "            Horavant");

  // Two crossed frames.
  draw_box(200, 150, 400, 230);
  draw_box(202, 148, 398, 232);

  // The small clock's red face.
  fill_circle(260, 185, 30);

  fore_colour = 7;
  back_colour = 8;
  print_at(27, 18, "Start? bel.Taste dr\x81" "cken");

  // Its hands, two pixels thick: to 12 o'clock and down to the right.
  fore_colour = 8;
  back_colour = 8;
  draw_line(260, 185, 260, 160);
  draw_line(261, 185, 261, 160);
  draw_line(260, 185, 275, 195);
  draw_line(261, 185, 276, 195);
}

void wait_for_key() {
  while (read_key().empty()) {
  }
}

void close_curtain() {
  fore_colour = 8;
  for (std::int16_t y = 140; y <= 234; ++y) {
    draw_line(5, y, 400, y);
    pause(1);
  }
}

void show_settings_panel() {
  fore_colour = 7;
  back_colour = 8;
  print_at(4, 10, "Bitte w\x84hlen Sie \x81" "ber die Men\x81zeile aus...");

  fore_colour = 4;
  back_colour = 8;
  print_at(4, 12, "- Datum ist ausgeblendet.");
  print_at(4, 14, "- Zus\x84tzliche Digitalanzeige aus.");
  print_at(4, 16, "- Uhrticken (15 Sek.) ist abgestellt.");
  print_at(4, 18, "- Stundenschlag ist abgeschaltet.                         ");
}

void show_title_screen() {
  draw_title_picture();
  wait_for_key();
  close_curtain();
  show_settings_panel();
}

}  // namespace hv
