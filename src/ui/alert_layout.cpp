/*
 * Works out an alert box's geometry from character counts, without drawing. Text and labels are
 * cut to their limits, silently, and split at each bar; the wider of the text and the button row
 * then sets the inner width, and the box is centred.
 */
#include "ui/alert_layout.hpp"

#include <algorithm>

#include "ui/alert.hpp"

namespace hv {

namespace {

constexpr std::size_t max_text = 750, max_buttons = 240;
constexpr int max_lines = 16;

std::vector<std::string> split(const std::string& s) {
  // Starting with one empty part means the result is never empty, so the division by m below
  // cannot meet zero. "A||B" gives three parts, the middle one empty.
  std::vector<std::string> parts(1);
  for (const char c : s) {
    if (c == '|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

int longest(const std::vector<std::string>& parts) {
  std::size_t most = 0;
  for (const std::string& p : parts) most = std::max(most, p.size());
  return static_cast<int>(most);
}

}  // namespace

std::optional<AlertLayout> alert_layout(int icon, const std::string& text, const std::string& buttons,
                                        int screen_w, int screen_h, int char_h) {
  AlertLayout l;
  l.lines = split(text.substr(0, std::min(text.size(), max_text)));
  l.labels = split(buttons.substr(0, std::min(buttons.size(), max_buttons)));
  l.icon = icon >= 1 && icon <= icon_stop;
  l.h = char_h;
  l.t = longest(l.lines);
  l.b = longest(l.labels);
  const int m = l.m();
  l.bw = 8 * (l.b + 2);
  l.bt = m * l.bw + 8 * (m - 1);
  l.tp = 8 * l.t + (l.icon ? 40 : 0);
  if (l.bt > l.tp) {
    l.inner = l.bt;
    l.offset = 0;
  } else {
    l.inner = l.tp;
    // Each button gets an equal share of the spare width, half of it on its left: 240 pixels of
    // text over two 32-pixel buttons, a row of 72, give 168 / 2 / 2 = 42.
    l.offset = (l.tp - l.bt) / m / 2 + (l.icon ? 16 : 0);
  }
  l.width = l.inner + 16;
  l.height = (l.n() + 4) * char_h;
  // On a screen 640 wide the widest box allowed is 630.
  if (l.width >= screen_w - 9 || l.n() > max_lines) return std::nullopt;
  l.x0 = (screen_w - 1 - l.width) / 2;
  l.y0 = (screen_h - 1 - l.height) / 2;
  return l;
}

}  // namespace hv
