#include "host/web/web_page.hpp"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(double, hv_page_now, (), { return performance.now(); });
EM_JS(void, hv_page_local, (int* out), {
  const d = new Date();
  const v = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(),
             d.getMilliseconds()];
  for (let i = 0; i < 7; ++i) HEAP32[(out >> 2) + i] = v[i];
});
EM_ASYNC_JS(void, hv_page_wait, (double ms), { await Module.hv.wait(ms); });
EM_JS(int, hv_page_pending, (), { return Module.hv.pending(); });
EM_JS(int, hv_page_next, (int* nums, char* code, int code_len, char* key, int key_len), {
  const e = Module.hv.next();
  if (!e) return 0;
  HEAP32[(nums >> 2)] = e.x;
  HEAP32[(nums >> 2) + 1] = e.y;
  HEAP32[(nums >> 2) + 2] = e.buttons;
  HEAP32[(nums >> 2) + 3] = e.mods;
  stringToUTF8(e.code, code, code_len);
  stringToUTF8(e.key, key, key_len);
  return e.kind;
});
EM_JS(int, hv_page_take_resize, (), { return Module.hv.takeResize() ? 1 : 0; });
EM_JS(void, hv_page_size, (int* wh), {
  const s = Module.hv.size();
  HEAP32[(wh >> 2)] = s[0];
  HEAP32[(wh >> 2) + 1] = s[1];
});
EM_JS(void, hv_page_blit, (const void* p, int w, int h, int x, int y, int rw, int rh), {
  Module.hv.blit(p, w, h, x, y, rw, rh);
});
EM_JS(void, hv_page_pointer, (int shown), { Module.hv.pointer(shown !== 0); });
EM_JS(void, hv_page_placed, (int x, int y, int w, int h, int sw, int sh, const void* shown, const void* pal), {
  Module.hv.placed(x, y, w, h, sw, sh, shown, pal);
});
EM_JS(double, hv_page_audio_open, (), { return Module.hv.audio.open(); });
EM_JS(void, hv_page_audio_close, (), { Module.hv.audio.close(); });
EM_JS(void, hv_page_ended, (int code), { Module.hv.ended(code); });
// clang-format on

namespace hv {

double page_now_ms() { return hv_page_now(); }
void page_local_time(int out[7]) { hv_page_local(out); }
void page_wait(double ms) { hv_page_wait(ms); }
bool page_pending() { return hv_page_pending() != 0; }

bool page_next_event(PageEvent& e) {
  int nums[4] = {};
  char code[64] = {}, key[64] = {};
  e.kind = hv_page_next(nums, code, sizeof code, key, sizeof key);
  if (e.kind == 0) return false;
  e.x = nums[0];
  e.y = nums[1];
  e.buttons = nums[2];
  e.mods = nums[3];
  e.code = code;
  e.key = key;
  return true;
}

bool page_take_resize() { return hv_page_take_resize() != 0; }

void page_canvas_size(int& w, int& h) {
  int wh[2] = {};
  hv_page_size(wh);
  w = wh[0];
  h = wh[1];
}

void page_blit(const std::uint32_t* pixels, int w, int h, int x, int y, int rw, int rh) {
  hv_page_blit(pixels, w, h, x, y, rw, rh);
}

void page_pointer(bool shown) { hv_page_pointer(shown ? 1 : 0); }

void page_placed(int x, int y, int w, int h, int screen_w, int screen_h, const std::uint8_t* shown,
                 const std::uint8_t* palette_rgb) {
  hv_page_placed(x, y, w, h, screen_w, screen_h, shown, palette_rgb);
}

double page_audio_open() { return hv_page_audio_open(); }
void page_audio_close() { hv_page_audio_close(); }
void page_ended(int exit_code) { hv_page_ended(exit_code); }

}  // namespace hv
