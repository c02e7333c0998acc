// Modal alert boxes: an icon, lines of text and a row of buttons.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

inline constexpr std::int16_t icon_none = 0;
inline constexpr std::int16_t icon_stop = 3;

// Shows the box centred on the screen and waits for its answer: the number of the
// button chosen (from 1), or 0 when it was escaped or could not be shown. Lines and
// labels are separated by "|".
std::int16_t alert(std::int16_t icon, const std::string& text, std::int16_t default_button,
                   const std::string& buttons);

}  // namespace hv
