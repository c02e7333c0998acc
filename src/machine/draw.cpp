#include "machine/draw.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <numeric>

#include "machine/draw_parts.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"

namespace hv {

namespace {

// 32767 x sin(k degrees), rounded, except 3 and 30 degrees, fixed at 1716 and 16383:
// the pixels of the dial and the hands depend on these exact values.
constexpr std::array<std::int16_t, 91> sine_table = {
    0,     572,   1144,  1716,  2286,  2856,  3425,  3993,  4560,  5126,  5690,  6252,  6813,  7371,
    7927,  8481,  9032,  9580,  10126, 10668, 11207, 11743, 12275, 12803, 13328, 13848, 14364, 14876,
    15383, 15886, 16383, 16876, 17364, 17846, 18323, 18794, 19260, 19720, 20173, 20621, 21062, 21497,
    21925, 22347, 22762, 23170, 23571, 23964, 24351, 24730, 25101, 25465, 25821, 26169, 26509, 26841,
    27165, 27481, 27788, 28087, 28377, 28659, 28932, 29196, 29451, 29697, 29934, 30162, 30381, 30591,
    30791, 30982, 31163, 31335, 31498, 31650, 31794, 31927, 32051, 32165, 32269, 32364, 32448, 32523,
    32587, 32642, 32687, 32722, 32747, 32762, 32767};

constexpr int full_turn = 360;

// r x S / 32767, cut toward zero; 64 bits so that no radius can overflow.
int scaled(int r, int angle) {
  return static_cast<int>(static_cast<std::int64_t>(r) * table_sine(angle) / 32767);
}

// The pixels of the line from (x1, y1) to (x2, y2), in the order drawn, each to put().
template <class Put>
void rasterise_line(int x1, int y1, int x2, int y2, Put put) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int adx = std::abs(dx), ady = std::abs(dy);
  const int n = adx > ady ? adx : ady;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  int x = x1, y = y1;
  int e = -(n / 2);
  if (adx >= ady) {
    for (int i = 0; i < n; ++i) {
      put(x, y);
      x += sx;
      e += ady;
      if (e > 0) {
        e -= n;
        y += sy;
      }
    }
  } else {
    // The step in x depends on its direction, so a line and its reverse may differ.
    for (int i = 0; i < n; ++i) {
      put(x, y);
      y += sy;
      e += adx;
      if ((dx >= 0 && e > 0) || (dx < 0 && e >= 0)) {
        e -= n;
        x += sx;
      }
    }
  }
  put(x, y);
}

// Puts the pixels of the chain of lines through the points, each from the earlier
// point to the later; a chain of one point is that single pixel.
template <class Put>
void rasterise_chain(const std::vector<Point>& points, Put put) {
  if (points.size() == 1) rasterise_line(points[0].x, points[0].y, points[0].x, points[0].y, put);
  for (std::size_t i = 1; i < points.size(); ++i) {
    rasterise_line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, put);
  }
}

void draw_chain(const std::vector<Point>& points) {
  Framebuffer& fb = machine().fb;
  rasterise_chain(points, [&fb](int x, int y) { fb.set(x, y, fore_colour); });
}

// An arc's pixels on the screen as runs along rows, kept, so that the clock's many
// arcs, drawn again and again at the same places, are not rasterised each time.
// Pixels written twice are one run, those off the screen none; all take one colour,
// so the picture is the same as drawn line by line. A table of fixed size, each arc
// in one of the two slots its hash names (the one used longer ago gives way), so
// that the memory it takes never grows; an arc of more runs than a slot holds is
// drawn line by line.
struct ArcKey {
  std::int16_t x = 0, y = 0, r = 0, a1 = 0, a2 = 0;
  int width = 0, height = 0;  // of the screen it was clipped to; 0: an empty slot
  friend bool operator==(const ArcKey&, const ArcKey&) = default;
};

struct ArcSlot {
  static constexpr std::size_t max_runs = 12;
  ArcKey key;
  std::uint32_t writes = 0;  // what drawing it line by line counts
  std::uint32_t used = 0;    // when it was last drawn, counted in arcs drawn
  std::uint8_t n = 0;
  std::array<Framebuffer::Run, max_runs> runs;
};

constexpr std::size_t arc_slots = 2048;  // the clock's marker takes 420, a minute's hands up to 590

// The first of the two slots the arc may be in.
std::size_t slots_of(const ArcKey& k) {
  const std::initializer_list<int> parts = {int{k.x}, int{k.y}, int{k.r}, int{k.a1}, int{k.a2}, k.width, k.height};
  const std::uint64_t h = std::accumulate(parts.begin(), parts.end(), std::uint64_t{0xcbf29ce484222325ull},
                                          [](std::uint64_t sum, int v) {
                                            return (sum ^ static_cast<std::uint16_t>(v)) * 0x100000001b3ull;
                                          });
  return 2 * (static_cast<std::size_t>(h ^ (h >> 29)) % (arc_slots / 2));
}

// The arc's slot, filled; nullptr when its runs do not fit in one.
const ArcSlot* arc_pixels(std::int16_t x, std::int16_t y, std::int16_t r, std::int16_t a1, std::int16_t a2) {
  static std::vector<ArcSlot> slots(arc_slots);
  const Framebuffer& fb = machine().fb;
  const ArcKey key{x, y, r, a1, a2, fb.width(), fb.height()};
  static std::uint32_t drawn = 0;
  ++drawn;
  ArcSlot* const pair = &slots[slots_of(key)];
  for (ArcSlot* s = pair; s != pair + 2; ++s) {
    if (s->key == key) {
      s->used = drawn;
      return s;
    }
  }
  ArcSlot& slot = pair[0].used <= pair[1].used ? pair[0] : pair[1];
  slot.used = drawn;
  static std::vector<Point> points, pixels;
  arc_chain(points, x, y, r, a1, a2);
  pixels.clear();
  std::uint32_t writes = 0;
  rasterise_chain(points, [&](int px, int py) {
    if (!fb.inside(px, py)) return;
    ++writes;
    pixels.push_back(Point{px, py});
  });
  std::sort(pixels.begin(), pixels.end(), [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::size_t n = 0;
  for (const Point p : pixels) {
    if (n > 0 && slot.runs[n - 1].y == p.y && p.x <= slot.runs[n - 1].x1 + 1) {
      slot.runs[n - 1].x1 = static_cast<std::int16_t>(std::max<int>(slot.runs[n - 1].x1, p.x));
      continue;
    }
    if (n == ArcSlot::max_runs) {
      slot.key = ArcKey{};
      return nullptr;
    }
    slot.runs[n++] = Framebuffer::Run{static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.x),
                                      static_cast<std::int16_t>(p.y)};
  }
  slot.key = key;
  slot.writes = writes;
  slot.n = static_cast<std::uint8_t>(n);
  return &slot;
}

}  // namespace

void line_in(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  Framebuffer& fb = machine().fb;
  hide_pointer();
  rasterise_line(x1, y1, x2, y2, [&](int x, int y) { fb.set(x, y, colour); });
}

void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  line_in(x1, y1, x2, y2, fore_colour);
}

void draw_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  line_in(x1, y1, x2, y1, fore_colour);
  line_in(x2, y1, x2, y2, fore_colour);
  line_in(x2, y2, x1, y2, fore_colour);
  line_in(x1, y2, x1, y1, fore_colour);
}

std::int16_t table_sine(int angle) {
  // The quarter table unfolded over a whole turn, so that a look-up is one index.
  static constexpr std::array<std::int16_t, full_turn> turn = [] {
    std::array<std::int16_t, full_turn> t{};
    for (int a = 0; a < full_turn; ++a) {
      const auto k = [](int i) { return sine_table[static_cast<std::size_t>(i)]; };
      t[static_cast<std::size_t>(a)] = a <= 90    ? k(a)
                                       : a < 180 ? k(180 - a)
                                       : a < 270 ? static_cast<std::int16_t>(-k(a - 180))
                                                 : static_cast<std::int16_t>(-k(360 - a));
    }
    return t;
  }();
  int a = angle % full_turn;
  if (a < 0) a += full_turn;
  return turn[static_cast<std::size_t>(a)];
}

Point rim_point(int x, int y, int r, int angle) {
  // Reduce first so that angle + 90 cannot overflow.
  const int a = angle % full_turn;
  return Point{x + scaled(r, a + 90), y - scaled(r, a)};
}

void arc_chain(std::vector<Point>& points, int x, int y, int r, int a1, int a2) {
  // Rim points repeat after a full turn, and so do the lines between them: a longer
  // arc colours exactly what one full turn from a1 colours.
  const std::int64_t span = std::abs(static_cast<std::int64_t>(a2) - a1);
  const int s = static_cast<int>(std::min<std::int64_t>(span, full_turn));
  const int start = a1 % full_turn;
  points.clear();
  points.reserve(static_cast<std::size_t>(s) + 1);
  for (int i = 0; i <= s; ++i) {
    const Point p = rim_point(x, y, r, start + i);
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  }
}

std::vector<Point> arc_chain(int x, int y, int r, int a1, int a2) {
  std::vector<Point> points;
  arc_chain(points, x, y, r, a1, a2);
  return points;
}

void draw_arc(std::int16_t x, std::int16_t y, std::int16_t r, std::int16_t a1, std::int16_t a2) {
  hide_pointer();
  if (const ArcSlot* arc = arc_pixels(x, y, r, a1, a2)) {
    machine().fb.put_runs({arc->runs.data(), arc->n}, fore_colour, arc->writes);
    return;
  }
  static std::vector<Point> points;  // kept, so that long arcs need no allocation
  arc_chain(points, x, y, r, a1, a2);
  draw_chain(points);
}

void draw_circle(std::int16_t x, std::int16_t y, std::int16_t r) {
  hide_pointer();
  draw_chain(arc_chain(x, y, r, 0, full_turn));
}

void fill_circle(std::int16_t x, std::int16_t y, std::int16_t r) {
  Framebuffer& fb = machine().fb;
  hide_pointer();
  // The outline polygon: centre, the full circle's rim points, centre.
  std::vector<Point> vertices{Point{x, y}};
  const std::vector<Point> rim = arc_chain(x, y, r, 0, full_turn);
  vertices.insert(vertices.end(), rim.begin(), rim.end());
  vertices.push_back(Point{x, y});

  struct Edge {
    Point top, bottom;
  };
  std::vector<Edge> edges;
  int y_min = y, y_max = y;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    const Point a = vertices[i - 1], b = vertices[i];
    y_min = std::min(y_min, b.y);
    y_max = std::max(y_max, b.y);
    if (a.y == b.y) continue;
    edges.push_back(a.y < b.y ? Edge{a, b} : Edge{b, a});
  }

  // Rows off the screen would colour nothing.
  const int first_row = std::max(y_min, 0), last_row = std::min(y_max, fb.height() - 1);
  std::vector<int> crossings;
  for (int row = first_row; row <= last_row; ++row) {
    crossings.clear();
    for (const Edge& e : edges) {
      if (e.top.y <= row && row < e.bottom.y) {
        const std::int64_t num = static_cast<std::int64_t>(row - e.top.y) * (e.bottom.x - e.top.x);
        crossings.push_back(e.top.x + static_cast<int>(num / (e.bottom.y - e.top.y)));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    // Each pair colours from its left crossing up to, not including, its right one.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      if (crossings[i] < crossings[i + 1]) fb.fill(crossings[i], row, crossings[i + 1] - 1, row, fore_colour);
    }
  }
}

}  // namespace hv
