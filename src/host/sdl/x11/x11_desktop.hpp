// What SDL does not tell about an X11 window: its real size, whether a window
// manager will make it full screen, and the program's own answer to X errors.
// Everything here does nothing (and answers false) on other video drivers.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace hv {

// From now on: a request on a window that has just gone (a race with the window
// manager, or SDL's wake-up messages at the end, that nothing can avoid) is not
// fatal, and a lost connection ends the process with the program's own line and
// exit_code, after on_lost. Called before SDL's video starts.
void watch_x_connection(const std::string& program_name, int exit_code, void (*on_lost)());

class SentUpdates;
// The updates an X error may be about, so that one refused is not fatal and the
// updates stop. Kept until others are watched: errors about them may come back
// until the connection closes.
void x_watch_updates(std::shared_ptr<SentUpdates> updates);

// The program's window from now on (nullptr: none, before it goes), so that its
// destruction by another program is noticed: by the X event that tells, and by the
// server refusing a request on it (then not fatal).
void x_watch_window(SDL_Window* window);
// Whether the X server has a window of that id (false also when not on X11).
bool x_window_exists(unsigned long id);
// For a window another program made: its changes of size, its exposures and its end
// are told to this program too (SDL asks for none of them on such a window).
void x_watch_foreign_window(SDL_Window* window);
// For a motion of the pointer: where it went on the screen.
bool x_pointer_motion(const SDL_SysWMmsg* msg, int& x, int& y);
// Looks at an X event that SDL passed on (SDL_SYSWMEVENT).
void x_note_event(const SDL_SysWMmsg* msg);
// Whether another program destroyed the watched window.
bool x_window_destroyed();
// Puts an unmap event for the destroyed window in SDL's queue, so that SDL takes it
// for hidden once it reads its events, and does not wait for the server to hide it.
void x_tell_destroyed_window_hidden(SDL_Window* window);

// With SDL's video started on X11: when SDL cannot draw on the screen's own visual
// (depth 30 or 8), names a TrueColor visual of the screen that it can draw on in
// SDL_VIDEO_X11_VISUALID, which SDL reads as its video starts. 1: named (the video
// must start again), 0: nothing to do, -1: there is none, and why says so.
int x_pick_visual(std::string& why);

// The window's connection to the X server, to wait on, or -1 when not on X11; queued
// tells whether events read from it already wait in Xlib's queue (a wait on the
// connection would not see them).
int x_connection(SDL_Window* window, bool& queued);

// Whether the key that types the letter (in the layout) is down now, as the X server
// has it; false when not on X11.
bool x_letter_key_down(SDL_Window* window, char letter);

// The window's size as the X server has it now, in pixels.
bool x_window_size(SDL_Window* window, int& w, int& h);

// A window manager runs that can make windows full screen.
bool x_manager_does_full_screen(SDL_Window* window);

// Keeps the screen saver off (or lets it run again); false when not on X11. SDL's
// own switch cannot let it run again once it has kept it off.
bool x_hold_screen_saver(SDL_Window* window, bool hold);

// Whether the window manager shows the window full screen now: 1 or 0, -1 unknown.
int x_full_screen_state(SDL_Window* window);
// Asks the window manager for full screen on or off again (the request is idempotent).
void x_ask_full_screen(SDL_Window* window, bool on);

}  // namespace hv
