/*
 * Draws the fixed part of the face around centre 300, 239. Circles of radius 199, 200 and 201 make
 * a rim three pixels thick; draw_strokes sets no colour, so draw_dial picks 7 first.
 */
#include "clock/dial.hpp"

#include "ui/ui.hpp"

namespace hv {

const std::string notice_label = "(c) Marvola '94";

void draw_strokes() {
  draw_line(300, 50, 300, 80);
  draw_line(300, 400, 300, 430);
  draw_line(110, 239, 140, 239);
  draw_line(460, 239, 490, 239);
}

void draw_dial() {
  fore_colour = 8;
  back_colour = 0;
  draw_circle(300, 239, 199);
  draw_circle(300, 239, 200);
  draw_circle(300, 239, 201);

  fore_colour = 7;
  back_colour = 0;
  draw_strokes();

  fore_colour = 8;
  back_colour = 0;
  draw_box(490, 410, 630, 450);
  print_at(63, 27, "Marvola Software");
  print_at(63, 28, notice_label);
}

}  // namespace hv
