// Converts the console fonts into the two glyph tables of the machine:
// 8x16 from a code page 437 font, 8x14 from a code page 865 font whose three
// glyphs that differ from 437 (155, 157, 175) are taken from a Latin-1 font by
// its Unicode table.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Psf {
  int height = 0;
  int glyphs = 0;
  std::vector<std::uint8_t> bitmap;          // glyphs * height bytes
  std::multimap<std::uint32_t, int> by_code;  // Unicode -> glyph, when the font has a table
};

std::vector<std::uint8_t> read_gz(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> out;
  std::uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  if (n < 0) throw std::runtime_error("cannot read " + path);
  return out;
}

Psf read_psf1(const std::string& path) {
  const std::vector<std::uint8_t> d = read_gz(path);
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) throw std::runtime_error(path + " is not a PSF1 font");
  Psf p;
  const int mode = d[2];
  p.height = d[3];
  p.glyphs = (mode & 1) ? 512 : 256;
  const std::size_t size = static_cast<std::size_t>(p.glyphs * p.height);
  if (d.size() < 4 + size) throw std::runtime_error(path + " is truncated");
  p.bitmap.assign(d.begin() + 4, d.begin() + 4 + static_cast<std::ptrdiff_t>(size));
  if (mode & 2) {
    std::size_t i = 4 + size;
    for (int g = 0; g < p.glyphs && i + 1 < d.size(); ++g) {
      bool in_sequence = false;
      for (; i + 1 < d.size(); i += 2) {
        const std::uint32_t u = static_cast<std::uint32_t>(d[i] | (d[i + 1] << 8));
        if (u == 0xFFFF) { i += 2; break; }
        if (u == 0xFFFE) in_sequence = true;
        if (!in_sequence) p.by_code.emplace(u, g);
      }
    }
  }
  return p;
}

int glyph_of(const Psf& p, std::uint32_t code, const std::string& name) {
  auto it = p.by_code.find(code);
  if (it == p.by_code.end()) throw std::runtime_error(name + " has no glyph for U+" + std::to_string(code));
  return it->second;
}

void emit(std::ofstream& out, const char* name, const std::vector<std::uint8_t>& bytes, int height) {
  out << "extern const std::uint8_t " << name << "[256][" << height << "] = {\n";
  for (int g = 0; g < 256; ++g) {
    out << "  {";
    for (int r = 0; r < height; ++r) {
      out << static_cast<int>(bytes[static_cast<std::size_t>(g * height + r)]) << (r + 1 < height ? "," : "");
    }
    out << "},\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: psf2cpp FONT8x16-CP437 FONT8x14-CP865 FONT8x14-LATIN1 OUT.cpp\n");
    return 2;
  }
  try {
    const Psf f16 = read_psf1(argv[1]);
    const Psf f865 = read_psf1(argv[2]);
    const Psf latin = read_psf1(argv[3]);
    if (f16.height != 16 || f865.height != 14 || latin.height != 14) throw std::runtime_error("unexpected font heights");
    // The 8x16 font must really be in code page 437 order: check the German letters.
    for (auto [cp, u] : {std::pair{132, 0xE4u}, {148, 0xF6u}, {129, 0xFCu}, {155, 0xA2u}, {225, 0xDFu}}) {
      if (glyph_of(f16, u, argv[1]) != cp) throw std::runtime_error(std::string(argv[1]) + " is not in code page 437 order");
    }
    std::vector<std::uint8_t> g14(f865.bitmap.begin(), f865.bitmap.begin() + 256 * 14);
    for (auto [cp, u] : {std::pair{155, 0xA2u}, {157, 0xA5u}, {175, 0xBBu}}) {
      const int src = glyph_of(latin, u, argv[3]);
      for (int r = 0; r < 14; ++r) g14[static_cast<std::size_t>(cp * 14 + r)] = latin.bitmap[static_cast<std::size_t>(src * 14 + r)];
    }
    std::vector<std::uint8_t> g16(f16.bitmap.begin(), f16.bitmap.begin() + 256 * 16);
    std::ofstream out(argv[4]);
    out << "// Generated at build time from the console fonts; do not edit.\n#include <cstdint>\nnamespace hv {\n";
    emit(out, "font_8x14", g14, 14);
    emit(out, "font_8x16", g16, 16);
    out << "}  // namespace hv\n";
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "psf2cpp: %s\n", e.what());
    return 1;
  }
  return 0;
}
