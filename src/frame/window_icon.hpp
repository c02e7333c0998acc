// The program's icon as RGBA pixels, made at build time by horavant-icon from the
// title screen's small clock at its largest size; the same pixels as the installed
// 256 x 256 horavant.png.
#pragma once

#include <cstdint>

namespace hv {

inline constexpr int window_icon_size = 256;

// window_icon_size rows of window_icon_size pixels, 4 bytes each (R, G, B, A).
extern const std::uint8_t window_icon_rgba[window_icon_size * window_icon_size * 4];

}  // namespace hv
