// Where the parts of an alert box go (not for the program).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hv {

struct AlertLayout {
  std::vector<std::string> lines, labels;
  bool icon = false;
  int h = 0;               // character height
  int t = 0, b = 0;        // longest line, longest label, in characters
  int bw = 0, bt = 0;      // one button's width, the row of buttons
  int tp = 0;              // the text's width, the icon's room included
  int inner = 0, offset = 0;
  int width = 0, height = 0;  // the box, in pixels
  int x0 = 0, y0 = 0;         // its top left pixel

  int n() const { return static_cast<int>(lines.size()); }
  int m() const { return static_cast<int>(labels.size()); }
  int text_x() const { return x0 + (icon ? 48 : 8); }
  // Bottom pixel row of the cells of line i (from 1).
  int line_bottom(int i) const { return y0 + h + h / 2 + (i - 1) * h; }
  int button_top() const { return y0 + h + h / 2 + n() * h; }
  int button_bottom() const { return button_top() + h + h / 2; }
  // Left edge of button j (from 1).
  int button_x(int j) const { return x0 + 8 + offset + (j - 1) * (bw + 8); }
};

// The layout of a box on a screen w x h pixels with cells char_h high; nothing when
// the box would be too wide or have too many lines to be shown. Icon kinds 1 to 3
// leave room for an icon.
std::optional<AlertLayout> alert_layout(int icon, const std::string& text, const std::string& buttons,
                                        int screen_w, int screen_h, int char_h);

}  // namespace hv
