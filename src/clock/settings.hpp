// The program's options, all reals holding 0 or 1; on only when exactly 1.
#pragma once

namespace hv {

struct Settings {
  double show_date = 0;
  double show_digital = 0;
  double tick_on = 0;
  double chime_on = 0;
};

extern Settings settings;

}  // namespace hv
