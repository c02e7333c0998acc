#include <gtest/gtest.h>

#include <functional>

#include "seam/framebuffer.hpp"

namespace hv {
namespace {

// The dirty rectangle holds only pixels whose colour changed, while every write,
// changing or not, still counts as drawing for the machine's idle test.
TEST(Framebuffer, OnlyChangedPixelsAreDirty) {
  struct Case {
    const char* what;
    std::function<void(Framebuffer&)> write;
    Rect dirty;
  };
  const Case cases[] = {
      {"the same colour again", [](Framebuffer& fb) { fb.set(5, 5, 3); }, Rect{}},
      {"another colour", [](Framebuffer& fb) { fb.set(7, 2, 4); }, Rect{7, 2, 7, 2}},
      {"xor with nothing", [](Framebuffer& fb) { fb.xor_pixel(5, 5, 0); }, Rect{}},
      {"xor", [](Framebuffer& fb) { fb.xor_pixel(5, 5, 1); }, Rect{5, 5, 5, 5}},
      {"a fill of what is there", [](Framebuffer& fb) { fb.fill(0, 0, 19, 9, 0); }, Rect{4, 4, 6, 6}},
      {"a fill over part of it", [](Framebuffer& fb) { fb.fill(5, 0, 19, 9, 3); }, Rect{5, 0, 19, 9}},
      {"a fill of what is there, clipped", [](Framebuffer& fb) { fb.fill(-5, -5, 30, 30, 0); }, Rect{4, 4, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Framebuffer fb;
    fb.resize(20, 10);
    fb.fill(4, 4, 6, 6, 3);  // a square of colour 3, with black round it
    fb.set(5, 5, 3);
    fb.clear_dirty();
    const std::uint64_t before = fb.version();
    c.write(fb);
    EXPECT_EQ(fb.dirty(), c.dirty);
    EXPECT_GT(fb.version(), before);
  }
}

}  // namespace
}  // namespace hv
