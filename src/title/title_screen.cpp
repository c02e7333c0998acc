/*
 * Paints the start-up picture, waits for a key, wipes part of the picture away line by line and
 * writes the settings text. Drawing goes through the shared fore_colour and back_colour: each
 * function sets what it needs and does not put the old values back. The clock comes in two parts,
 * and the face has to be painted before the hands, since its filled circle would cover them.
 */
#include "title/title_screen.hpp"

#include <algorithm>

#include "ui/ui.hpp"

namespace hv {

void draw_small_clock_face(std::int16_t x, std::int16_t y, std::int16_t radius) {
  fore_colour = 4;
  fill_circle(x, y, radius);
}

// At radius 30 the hands are the title's: 25 pixels up and 15 right, 10 down, two
// pixels thick; other sizes scale them, rounded, at least one pixel thick.
void draw_small_clock_hands(std::int16_t x, std::int16_t y, std::int16_t radius) {
  // Adding 15 before dividing by 30 rounds to the nearest pixel: at radius 10 the 25 becomes 265 /
  // 30 = 8 and the 15 becomes 165 / 30 = 5.
  const auto scaled = [radius](int at_30) { return static_cast<std::int16_t>((at_30 * radius + 15) / 30); };
  const std::int16_t up = scaled(25), right = scaled(15), down = scaled(10);
  // At radius 7 the scaled value is 29 / 30 = 0, and without the lower bound the loops would draw
  // no hands.
  const std::int16_t thickness = std::max<std::int16_t>(1, scaled(2));
  fore_colour = 8;
  back_colour = 8;
  for (std::int16_t i = 0; i < thickness; ++i) {
    const auto hx = static_cast<std::int16_t>(x + i);
    draw_line(hx, y, hx, static_cast<std::int16_t>(y - up));
  }
  for (std::int16_t i = 0; i < thickness; ++i) {
    const auto hx = static_cast<std::int16_t>(x + i);
    draw_line(hx, y, static_cast<std::int16_t>(hx + right), static_cast<std::int16_t>(y + down));
  }
}

void draw_small_clock(std::int16_t x, std::int16_t y, std::int16_t radius) {
  draw_small_clock_face(x, y, radius);
  draw_small_clock_hands(x, y, radius);
}

void draw_title_picture() {
  fore_colour = 4;
  back_colour = 8;
  for (std::int16_t row = 12; row <= 15; ++row) print_at(27, row, "            Horavant");

  // Two crossed frames.
  draw_box(200, 150, 400, 230);
  draw_box(202, 148, 398, 232);

  draw_small_clock_face(260, 185, 30);

  fore_colour = 7;
  back_colour = 8;
  // The literal is split because a hex escape takes in every hex digit after it, and the c would
  // be read as part of the number.
  print_at(27, 18, "Start? bel.Taste dr\x81" "cken");

  draw_small_clock_hands(260, 185, 30);
}

void wait_for_key() {
  // An empty result means that no key has come yet; the key that ends the loop is dropped.
  while (read_key().empty()) {
  }
}

void close_curtain() {
  fore_colour = 8;
  // Rows 140 to 234 enclose both frames, which reach from 148 to 232, and column 400 is the right
  // edge of the wider one.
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
  // Told before the picture is drawn, since wait_for_key blocks until a key comes.
  tell_showing(Scene::title, "Horavant, Titelbild. Start? Beliebige Taste dr\x81" "cken.");
  draw_title_picture();
  wait_for_key();
  close_curtain();
  show_settings_panel();
}

}  // namespace hv
