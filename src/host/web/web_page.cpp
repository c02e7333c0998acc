/*
 * Carries the host's calls over to the page's script and turns C++ types into what a C signature
 * can take: strings go as char pointers, flags as ints, nanoseconds as milliseconds in a double.
 * Results come back as return values or through small local arrays that the wrappers unpack. No
 * state is kept here.
 */
#include "host/web/web_page.hpp"

// Defined in web_page.js.
extern "C" {
// C linkage keeps these names unmangled, so that they match the script's functions by name.
double hv_page_now();
void hv_page_local(int* out);
int hv_page_zone(const char* zone);
void hv_page_wait(double ms);
int hv_page_next(int* nums, char* code, int code_len, char* key, int key_len);
int hv_page_take_resize();
void hv_page_size(int* wh);
void hv_page_blit(const void* pixels, int w, int h, int x, int y, int rw, int rh);
void hv_page_pointer(int shown);
void hv_page_placed(int x, int y, int w, int h, int sw, int sh, const void* shown, const void* palette);
double hv_page_audio_open();
void hv_page_tone(double on_frame, double off_frame, double hz, double on_ms, double off_ms, double rate);
void hv_page_audio_close();
void hv_page_showing(const char* scene, const char* label, const char* time);
void hv_page_ended(int code);
void hv_page_full_screen_at_first_input();
}

namespace hv {

double page_now_ms() { return hv_page_now(); }
void page_local_time(int out[7]) { hv_page_local(out); }
bool page_use_time_zone(const std::string& zone) { return hv_page_zone(zone.c_str()) != 0; }
// The program is suspended in here while the browser's event loop runs, so the audio callback may
// change the speaker's state before this returns.
void page_wait(double ms) { hv_page_wait(ms); }

// When nothing waits, only e.kind is written; the other fields keep the previous event's values.
bool page_next_event(PageEvent& e) {
  int nums[4] = {};
  char code[64] = {}, key[64] = {};
  e.kind = hv_page_next(nums, code, sizeof code, key, sizeof key);
  if (e.kind == 0) return false;
  e.x = nums[0];
  e.y = nums[1];
  e.buttons = nums[2];
  e.mods = nums[3];
  // Copied up to the first zero byte, since the buffers end with this call.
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
void page_tone(double on_frame, double off_frame, double hz, std::int64_t on_ns, std::int64_t off_ns, double rate) {
  // Nanoseconds to milliseconds with the fraction kept: 1,500,000 becomes 1.5.
  hv_page_tone(on_frame, off_frame, hz, static_cast<double>(on_ns) / 1e6, static_cast<double>(off_ns) / 1e6, rate);
}
void page_showing(const char* scene, const std::string& label, const std::string& time) {
  hv_page_showing(scene, label.c_str(), time.c_str());
}
void page_ended(int exit_code) { hv_page_ended(exit_code); }
void page_full_screen_at_first_input() { hv_page_full_screen_at_first_input(); }

}  // namespace hv
