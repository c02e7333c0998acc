// Raised panels and saved screen rectangles, shared by the menu bar and the alert boxes.
#pragma once

#include <cstdint>
#include <vector>

namespace hv {

// The fixed colours of the bar, its lists and the alert boxes.
inline constexpr std::uint8_t panel_face = 7;
inline constexpr std::uint8_t panel_light = 15;
inline constexpr std::uint8_t panel_dark = 0;
inline constexpr std::uint8_t panel_ink = 0;
// Highlights are combined into the picture by exclusive or with this mask.
inline constexpr std::uint8_t highlight_mask = 15;

// A raised frame two pixels wide: light along the top and left, dark along the
// bottom and right; both corners inclusive.
void bevel_frame(int x1, int y1, int x2, int y2, std::uint8_t light, std::uint8_t dark);
// The rectangle painted in the face colour, then framed light over dark.
void draw_panel(int x1, int y1, int x2, int y2);
// Every pixel of the rectangle (inclusive corners) combined by exclusive or.
void xor_rect(int x1, int y1, int x2, int y2, std::uint8_t mask);

// The pixels of a rectangle, kept so that exactly the same picture can come back.
class SavedRect {
 public:
  SavedRect() = default;
  // Keeps the part of the rectangle (inclusive corners) that lies on the screen.
  SavedRect(int x1, int y1, int x2, int y2);
  // Puts the kept pixels back; does nothing when nothing was kept.
  void restore() const;
  bool empty() const { return pixels_.empty(); }

 private:
  int x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace hv
