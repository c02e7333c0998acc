// horavant-icon: draws the title screen's small clock with the platform's own
// operations and writes it as the program's icon: a PNG and a C++ array of the same
// pixels for the window.
#include <cstdio>
#include <fstream>
#include <string>

#include "frame/window_icon.hpp"
#include "host/png.hpp"
#include "host/sim/sim_host.hpp"
#include "machine/machine.hpp"
#include "ui/ui.hpp"

namespace {

// The disc's centre on the 640 x 350 screen; the icon is the square around it.
constexpr int centre_x = 260, centre_y = 185;
constexpr int half = hv::window_icon_size / 2;

void draw_clock() {
  using namespace hv;
  set_screen_mode(mode_350);
  fore_colour = 4;
  fill_circle(260, 185, 30);
  fore_colour = 8;
  draw_line(260, 185, 260, 160);
  draw_line(261, 185, 261, 160);
  draw_line(260, 185, 275, 195);
  draw_line(261, 185, 276, 195);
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
  if (argc != 3) {
    std::fputs("usage: horavant-icon ICON.png ICON.cpp\n", stderr);
    return 2;
  }
  hv::SimHost host;
  hv::attach_host(host);
  draw_clock();

  const hv::Rect area{centre_x - half, centre_y - half, centre_x + half - 1, centre_y + half - 1};
  const std::vector<std::uint8_t> rgba = hv::rgba_pixels(hv::machine().fb, area, 0);
  if (!hv::write_png_rgba(argv[1], hv::machine().fb, area, 0)) {
    std::fprintf(stderr, "horavant-icon: %s: cannot write the icon\n", argv[1]);
    return 1;
  }
  if (!write_array(argv[2], rgba)) {
    std::fprintf(stderr, "horavant-icon: %s: cannot write the pixels\n", argv[2]);
    return 1;
  }
  return 0;
}
