// horavant-icon: draws the title screen's small clock at each icon size with the
// program's own drawing and writes the program's icons: a PNG per size and, from the
// window's size, a C++ array of the same pixels for the window. Sizes beyond the
// largest clock the screen holds are that clock with each pixel doubled.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame/window_icon.hpp"
#include "host/png.hpp"
#include "host/sim/sim_host.hpp"
#include "machine/machine.hpp"
#include "title/title_screen.hpp"
#include "ui/ui.hpp"

namespace {

// Where the clock is drawn on the 640 x 350 screen: the title's place, which has room
// for the largest icon.
constexpr int centre_x = 260, centre_y = 185;
constexpr int largest = 256;
// Below this size the title's dark grey hands, a pixel thick on dark red, cannot be
// made out: there the hands are white and two pixels thick, the title's shape kept.
constexpr int smallest_title_drawing = 32;

void draw_clear_hands(std::int16_t radius) {
  using namespace hv;
  const auto scaled = [radius](int at_30) { return static_cast<std::int16_t>((at_30 * radius + 15) / 30); };
  const auto at = [](int v) { return static_cast<std::int16_t>(v); };
  fore_colour = 15;
  back_colour = 8;
  for (int i = 0; i < 2; ++i) {
    draw_line(at(centre_x + i), centre_y, at(centre_x + i), at(centre_y - scaled(25)));
    draw_line(at(centre_x + i), centre_y, at(centre_x + i + scaled(15)), at(centre_y + scaled(10)));
  }
}

// The icon of twice the size: each pixel of the one drawn at half the size as four.
hv::Framebuffer doubled(const hv::Framebuffer& fb, const hv::Rect& area) {
  hv::Framebuffer big;
  big.resize(2 * area.width(), 2 * area.height());
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) big.set(x, y, fb.at(area.x0 + x / 2, area.y0 + y / 2));
  return big;
}

int drawn_pixels(const hv::Rect& r) {
  int n = 0;
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) n += hv::machine().fb.at(x, y) != 0 ? 1 : 0;
  return n;
}

// The icon of that size, drawn afresh: its square around the centre, black clear.
// The face keeps the title's proportion, radius 30 in 64 pixels, made smaller where
// it would leave no clear pixel at the edge; small sizes get hands that can be seen.
hv::Rect draw_icon(int size) {
  using namespace hv;
  const int half = size / 2;
  const Rect area{centre_x - half, centre_y - half, centre_x + half - 1, centre_y + half - 1};
  const Rect inside{area.x0 + 1, area.y0 + 1, area.x1 - 1, area.y1 - 1};
  const Rect screen{0, 0, 639, 349};
  for (int radius = (30 * size + 32) / 64;; --radius) {
    set_screen_mode(mode_350);
    if (size < smallest_title_drawing) {
      draw_small_clock_face(centre_x, centre_y, static_cast<std::int16_t>(radius));
      draw_clear_hands(static_cast<std::int16_t>(radius));
    } else {
      draw_small_clock(centre_x, centre_y, static_cast<std::int16_t>(radius));
    }
    if (drawn_pixels(inside) == drawn_pixels(screen)) return area;
  }
}

bool write_array(const std::string& path, const std::vector<std::uint8_t>& rgba) {
  std::ofstream out(path);
  out << "// Made by horavant-icon at build time; do not edit.\n"
         "#include \"frame/window_icon.hpp\"\n\n"
         "namespace hv {\n\n"
         "const std::uint8_t window_icon_rgba[window_icon_size * window_icon_size * 4] = {\n";
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    out << (i % 16 == 0 ? "  " : " ") << static_cast<int>(rgba[i]) << ',';
    if (i % 16 == 15) out << '\n';
  }
  out << "};\n\n}  // namespace hv\n";
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: horavant-icon WINDOW_ICON.cpp DIR SIZE...\n", stderr);
    return 2;
  }
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || size < 8 || size > 2 * largest || size % (size > largest ? 4 : 2) != 0) {
      std::fprintf(stderr, "horavant-icon: %s: not an even size from 8 to %d (beyond %d, a multiple of 4)\n",
                   argv[i], 2 * largest, largest);
      return 2;
    }
    sizes.push_back(static_cast<int>(size));
  }
  const int window_size = hv::window_icon_size;
  if (std::find(sizes.begin(), sizes.end(), window_size) == sizes.end()) {
    std::fprintf(stderr, "horavant-icon: the window's icon is %d pixels, a size not given\n", window_size);
    return 2;
  }

  hv::SimHost host;
  hv::attach_host(host);
  const std::string dir = argv[2];
  for (const int size : sizes) {
    const std::string png = dir + "/horavant-" + std::to_string(size) + ".png";
    bool written = false;
    if (size > largest) {
      const hv::Framebuffer big = doubled(hv::machine().fb, draw_icon(size / 2));
      written = hv::write_png_rgba(png, big, hv::Rect{0, 0, size - 1, size - 1}, 0);
    } else {
      written = hv::write_png_rgba(png, hv::machine().fb, draw_icon(size), 0);
    }
    if (!written) {
      std::fprintf(stderr, "horavant-icon: %s: cannot write the icon\n", png.c_str());
      return 1;
    }
  }
  if (!write_array(argv[1], hv::rgba_pixels(hv::machine().fb, draw_icon(window_size), 0))) {
    std::fprintf(stderr, "horavant-icon: %s: cannot write the pixels\n", argv[1]);
    return 1;
  }
  return 0;
}
