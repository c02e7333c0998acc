// The four options at their places in the clock loop.
#pragma once

namespace hv {

// With the seconds marker shown, after the face label.
void tick_place();
void date_place();
void digital_time_place();
// After the hour hand of a new minute has been drawn.
void chime_place();

}  // namespace hv
