#include "frame/program.hpp"

#include "frame/settings.hpp"
#include "platform/platform.hpp"

namespace hv {

namespace {

void reset_variables() { settings = Settings{}; }

// Until the title screen and the menu exist: the dark grey screen, ended by any key.
void start_up() {
  set_screen_mode(mode_350);
  fore_colour = 8;
  fill_box(0, 0, 639, 349);
  while (read_key().empty()) {
  }
  end_program();
}

}  // namespace

const Program& horavant_program() {
  static const Program program{start_up, reset_variables};
  return program;
}

}  // namespace hv
