// The calls into the page (web_host.js), one thin function each.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

double page_now_ms();
// Year, month, day, hour, minute, second, millisecond of the local clock.
void page_local_time(int out[7]);
// From now on the local clock is that time zone's, as the browser knows it; false
// (and the clock as it was) when the browser knows no such zone.
bool page_use_time_zone(const std::string& zone);
// Gives the thread back to the browser until input arrives, the page resizes, or
// ms have passed (ms < 0: no time limit; 0: one turn of the event loop).
void page_wait(double ms);

struct PageEvent {
  int kind = 0;  // 0 none, 1 key, 2 mouse
  std::string code, key;
  int x = 0, y = 0, buttons = 0, mods = 0;
};
bool page_next_event(PageEvent& e);
// True once after the canvas changed its size; w and h are its pixels now.
bool page_take_resize();
void page_canvas_size(int& w, int& h);
void page_blit(const std::uint32_t* pixels, int w, int h, int x, int y, int rw, int rh);
void page_pointer(bool shown);
// Where the picture now lies, for the page's test hooks.
void page_placed(int x, int y, int w, int h, int screen_w, int screen_h, const std::uint8_t* shown,
                 const std::uint8_t* palette_rgb);
double page_audio_open();
// A tone as the stream sounded it, for the page's test hooks.
void page_tone(double on_frame, double off_frame, double hz, std::int64_t on_ns, std::int64_t off_ns, double rate);
void page_audio_close();
// What the program shows: the scene's name, its label and, in the clock, the time.
void page_showing(const char* scene, const std::string& label, const std::string& time);
void page_ended(int exit_code);
// Browsers switch to full screen only in answer to a key or a tap: at the first one.
void page_full_screen_at_first_input();

}  // namespace hv
