// The one seam between the emulated machine and the outside world. A host implements
// Host (below) and hands it to run_program (runtime/program_frame.hpp); the machine
// makes every call. A host implements:
//
//   time     monotonic_ns, local_time
//   waiting  wait_until, yield, next_event, has_mouse
//   screen   open_display, present
//   speaker  speaker_on, speaker_off
//
// Threads. Every call comes on the thread that called run_program, one at a time,
// and returns on it. A host may run threads of its own (an audio callback, a signal
// watch); they never call the machine, and hand what they learn to the next call on
// the program's thread. A wait may hand the thread to the system meanwhile (the
// browser's page suspends the program in it) and resume it on return.
//
// Order. Before open_display the program runs without a screen: it may read the
// clocks, wait, yield, take input and sound the speaker. present comes only after an
// open_display that returned true, and always for the size last opened; after one
// that returned false the program ends with its display error. open_display again,
// with the same size or another, switches the display, and the next present carries
// the whole picture. speaker_on and speaker_off come in pairs, with a display or
// without, and waits between them; a HostStop may end the program between the two,
// so a host ends a tone still sounding as it goes. Once run_program has returned no
// call comes; the host's destructor closes what it opened.
//
// What each call may assume, and must keep:
//   monotonic_ns  never goes back, and goes on while the program waits; any origin.
//   local_time    the calendar now; it may jump (the clock was set), and the program
//                 copes. A leap second reads as 59 (host/calendar.hpp).
//   wait_until    a deadline in the past returns at once, after the window system's
//                 events were taken; input pending ends it early. yield takes them
//                 too; with may_block it may sleep until input comes. host/waits.hpp
//                 holds both loops, made of the host's own steps.
//   next_event    events in the order they came; mouse positions in pixels of the
//                 screen last opened (the machine clamps them).
//   has_mouse     false: there is no pointer, and the machine drops mouse events.
//   present       the framebuffer's dirty rectangles are what changed since the last
//                 present (all of it after an open_display); the host copies what it
//                 needs before it returns (host/shown_picture.hpp): from then on the
//                 framebuffer is the machine's again.
//   speaker       each switch keeps its place in time as the program made it
//                 (host/speaker_session.hpp); a missing audio device is no error,
//                 the tones then keep their time silently.
// Only wait_until, yield and next_event throw, and only HostStop.
#pragma once

#include <cstdint>
#include <string>

namespace hv {

class Framebuffer;

// A local calendar date and time of day, as the operating system reports it.
struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  std::int64_t nanos = 0;  // within the second
};

enum class EventKind : std::uint8_t {
  key,            // a key press or auto-repeat: character code and scan code
  mouse,          // pointer position (screen pixels of the current mode) and buttons
  break_request,  // Ctrl+Break
};

inline constexpr std::uint8_t button_left = 1;
inline constexpr std::uint8_t button_right = 2;

struct InputEvent {
  EventKind kind = EventKind::key;
  std::uint8_t ch = 0;    // code page 437 character, 0 for keys without one
  std::uint8_t scan = 0;  // PC scan code, set 1
  int x = 0, y = 0;       // mouse only; the machine clamps to the screen
  std::uint8_t buttons = 0;

  static InputEvent key(std::uint8_t ch, std::uint8_t scan) {
    InputEvent e;
    e.kind = EventKind::key;
    e.ch = ch;
    e.scan = scan;
    return e;
  }
};

// Thrown by wait_until, yield and next_event when the outside world ends the
// program (its window was closed, a signal came): the program unwinds and exits
// with the code. No other host call throws it.
struct HostStop {
  int exit_code = 0;
};

// What the screen shows, as the program tells its host.
enum class Scene : std::uint8_t {
  starting,  // nothing yet
  title,     // the title picture, waiting for a key
  panel,     // the settings panel under the menu bar
  menu,      // a list of the menu bar open
  dialog,    // an alert box
  notice,    // the notice before the clock
  clock,     // the running clock
};

struct Showing {
  Scene scene = Scene::starting;
  std::string label;  // UTF-8, in the program's language: what the picture shows
  std::string time;   // the clock only: the time it shows in words, new each minute
};

// The program's own name and the lines a host shows for it, in its language. A host
// takes them when it is made, not by a call: a window needs its name before it
// opens, and the page has them written into its index.html at build time, since it
// must speak when its module cannot load.
struct ProgramWords {
  const char* name;         // window title, audio stream, the start of host messages
  const char* command;      // the command's name, and the name of its folders
  const char* ended;        // the program has ended without a line of its own
  const char* failed;       // before the reason: it could not run
  const char* cannot_load;  // before the reason: its code could not be loaded
  const char* needs_server; // after that: opened as a file, where it needs a web server
  const char* as_file;      // the reason when opened as a file
  const char* restart;      // the button that starts it again
  const char* needs_script; // where scripts cannot run at all
};

class Host {
 public:
  virtual ~Host() = default;

  // Monotonic time in nanoseconds; tick boundaries are multiples of the tick on it.
  virtual std::int64_t monotonic_ns() = 0;
  // Local date and time of day, now.
  virtual LocalTime local_time() = 0;

  // Sleeps until the monotonic instant, or until input is pending, whichever is first.
  // May throw HostStop.
  virtual void wait_until(std::int64_t deadline_ns) = 0;
  // Gives the processor away once. With may_block the program is idle (nothing drawn
  // since its last empty yield) and the host may sleep until input arrives.
  // May throw HostStop.
  virtual void yield(bool may_block) = 0;
  // Takes the oldest pending input event, if any. May throw HostStop.
  virtual bool next_event(InputEvent& event) = 0;
  virtual bool has_mouse() { return true; }

  // Selects a display of this size; false when the display cannot take it.
  virtual bool open_display(int width, int height) = 0;
  // Shows the framebuffer; only its dirty rectangle changed since the last call.
  virtual void present(const Framebuffer& fb, bool pointer_shown) = 0;

  // The PC speaker: a square wave at hz until switched off.
  virtual void speaker_on(double hz) = 0;
  virtual void speaker_off() = 0;

  // What the screen shows now: told when the scene changes, and in the clock each
  // minute. The clock is the one scene under which the screen should stay awake;
  // a host that offers a text alternative shows the label and says the time.
  virtual void showing(const Showing& now) { (void)now; }
};

}  // namespace hv
