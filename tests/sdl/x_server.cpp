/*
 * Runs a private X server for a test and drives it from outside. The constructor starts Xvfb, or
 * Xorg with its dummy driver for several heads, and learns the display number through a pipe;
 * display_ is then the key to the rest, as helper programs get it through env() and the direct
 * requests open a short Xlib connection to it. Screenshots go through an xwd dump on disk, decoded
 * into 0xRRGGBB pixels. The destructor ends the window manager before the server.
 */
#include "sdl/x_server.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "temp_dir.hpp"

namespace hv::test {

void sleep_s(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

XServer::XServer(ScreenSetup setup) {
  const std::array<const char*, 3> tools = {"Xvfb", "xdotool", "xwd"};
  // The message names the first tool not found, but the packages for all three.
  if (const auto missing = std::find_if_not(tools.begin(), tools.end(), on_path); missing != tools.end()) {
    why_not_ = std::string(*missing) + " is missing: apt-get install xvfb xdotool x11-apps";
    return;
  }
  if (setup.window_manager && !on_path("openbox")) {
    why_not_ = "openbox is missing: apt-get install openbox";
    return;
  }
  // The empty entry at index 2 is the pipe's descriptor, filled in by the child; two_heads_server
  // keeps the same position. With -noreset the server keeps its state when its last client leaves,
  // which happens often here, as tools connect and go one by one.
  std::vector<std::string> argv{"Xvfb", "-displayfd", "", "-screen", "0",
                                std::to_string(setup.width) + "x" + std::to_string(setup.height) + "x" +
                                    std::to_string(setup.depth),
                                "-nolisten", "tcp", "-noreset"};
  if (setup.heads > 1) {
    argv = two_heads_server(setup);
    if (argv.empty()) return;
  }
  int fd[2];
  if (pipe(fd) != 0) return;
  // Its complaints (about displays in use, say) matter only when it does not start.
  std::FILE* complaints = std::tmpfile();
  pid_ = fork();
  if (pid_ == 0) {
    close(fd[0]);
    const int err = complaints ? fileno(complaints) : open("/dev/null", O_WRONLY);
    if (err >= 0) dup2(err, 2);
    // Changes the child's copy only. It must come before the pointers are taken below, since
    // assigning may move the string's text.
    argv[2] = std::to_string(fd[1]);
    std::vector<char*> args;
    std::transform(argv.begin(), argv.end(), std::back_inserter(args), [](std::string& a) { return a.data(); });
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit, not exit: the child must not run the test program's exit handlers or flush its copied
    // output buffers a second time.
    _exit(127);
  }
  // The parent's copy of the write end has to go, or a server that dies would never show as end of
  // file and the loop below would sit out its 30 seconds.
  close(fd[1]);
  // Xvfb writes its display number once it accepts clients; one that cannot start
  // ends, and the pipe with it, at once.
  std::string number;
  pollfd p{fd[0], POLLIN, 0};
  // The limit holds for each byte, not for the whole number. The bytes "99" and a newline give
  // "99"; end of file before any digit leaves the number empty, which counts as not started.
  while (poll(&p, 1, 30000) > 0) {
    char c;
    if (::read(fd[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fd[0]);
  if (number.empty()) {
    why_not_ = argv[0] + " did not start";
    // Its last words say why, each line marked "(EE)".
    char line[512];
    std::string last;
    // The child wrote through the same open file, so the shared position stands at the end of its
    // output.
    if (complaints) std::rewind(complaints);
    while (complaints && std::fgets(line, sizeof line, complaints)) {
      std::string l = line;
      for (std::size_t at; (at = l.find("(EE)")) != std::string::npos;) l.erase(at, 4);
      l.erase(0, l.find_first_not_of(" \t"));
      // On a blank line nothing is found, npos + 1 wraps to 0 and the whole line is erased, so it
      // does not replace the last real message.
      l.erase(l.find_last_not_of(" \t\n") + 1);
      if (!l.empty()) last = l;
    }
    if (!last.empty()) why_not_ += ": " + last;
  }
  if (complaints) std::fclose(complaints);
  if (number.empty()) return;
  display_ = ":" + number;
  // display_ must be set by now: second_head and start_window_manager both reach the server
  // through it. When either fails, it is emptied again.
  if (setup.heads > 1 && !second_head(setup)) {
    why_not_ = "the dummy driver's second monitor did not come on (xrandr)";
    display_.clear();
    return;
  }
  if (setup.window_manager) start_window_manager();
}

// Writes the server's configuration and returns its command line, or an empty list when it cannot,
// on which the constructor stops.
std::vector<std::string> XServer::two_heads_server(const ScreenSetup& setup) {
  const char* driver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
  if (!on_path("Xorg") || !on_path("xrandr") || access(driver, R_OK) != 0) {
    why_not_ = "Xorg, its dummy driver or xrandr is missing: apt-get install xserver-xorg-core "
               "xserver-xorg-video-dummy x11-xserver-utils";
    return {};
  }
  // mkstemp creates the file under a unique name; the descriptor is closed because a stream writes
  // the text. config_ is kept for the destructor to remove the file.
  char path[] = "/tmp/hv-xorg-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  config_ = path;
  // For 640 x 480 the mode's totals are 664 x 483, so its clock is 664 * 483 * 60 / 1e6, about
  // 19.24 MHz. The virtual screen is as wide as all heads together, 1280 for two, so that they fit
  // side by side.
  const std::string size = std::to_string(setup.width) + "x" + std::to_string(setup.height);
  // No input devices and no other configuration: the server only shows.
  std::ofstream(config_) << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\nEndSection\n"
                         << "Section \"Device\"\n  Identifier \"d\"\n  Driver \"dummy\"\n  VideoRam 256000\n"
                         << "EndSection\n"
                         // A mode of that size at 60 Hz, with the least blanking the server takes.
                         << "Section \"Monitor\"\n  Identifier \"m\"\n  HorizSync 5.0-1000.0\n"
                         << "  VertRefresh 5.0-200.0\n  Modeline \"" << size << "\" "
                         << (setup.width + 24) * (setup.height + 3) * 60 / 1e6 << " " << setup.width << " "
                         << setup.width + 8 << " " << setup.width + 16 << " " << setup.width + 24 << " "
                         << setup.height << " " << setup.height + 1 << " " << setup.height + 2 << " "
                         << setup.height + 3 << "\nEndSection\n"
                         << "Section \"Screen\"\n  Identifier \"s\"\n  Device \"d\"\n  Monitor \"m\"\n"
                         << "  DefaultDepth 24\n"
                         << "  SubSection \"Display\"\n    Depth 24\n    Modes \"" << size << "\"\n    Virtual "
                         << setup.width * setup.heads << " " << setup.height << "\n  EndSubSection\nEndSection\n";
  return {"Xorg", "-displayfd", "", "-config", config_, "-configdir", config_ + ".none", "-logfile",
          config_ + ".log", "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"};
}

bool XServer::second_head(const ScreenSetup& setup) {
  // The first head has the mode; each other one gets it, to the right of the one before.
  const std::string size = std::to_string(setup.width) + "x" + std::to_string(setup.height);
  for (int head = 1; head < setup.heads; ++head) {
    const std::string name = "DUMMY" + std::to_string(head);
    // The status is not looked at: if the mode was not added, the next command cannot set it, and
    // that one is checked.
    run({"xrandr", "--addmode", name, size}, env());
    // With two heads of 640 x 480, the screen becomes 1280x480 and DUMMY1 goes to the right of
    // DUMMY0.
    const Finished f = run({"xrandr", "--fb", std::to_string(setup.width * (head + 1)) + "x" + std::to_string(setup.height),
                            "--output", name, "--mode", size, "--right-of", "DUMMY" + std::to_string(head - 1)},
                           env());
    if (f.status != 0) return false;
  }
  // A query that asks the driver again: only then do the other clients' answers (SDL's)
  // count the new heads as connected.
  return run({"xrandr", "--query"}, env()).out.find("DUMMY" + std::to_string(setup.heads - 1) + " connected") !=
         std::string::npos;
}

void XServer::start_window_manager() {
  wm_pid_ = fork();
  if (wm_pid_ == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    setenv("DISPLAY", display_.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Managing once it has named itself on the root window.
  if (wait_for([&] { return tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; },
               30))
    return;
  // wm_pid_ and pid_ stay set, so the destructor still ends both processes.
  why_not_ = "openbox did not start";
  display_.clear();
}

// SIGKILL also ends a frozen server. After the wait the process id may be used again by the
// system, so -1 keeps freeze and the destructor from signalling a stranger.
void XServer::kill_server() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// A stopped server keeps its sockets open: what clients send piles up unread in the kernel until
// SIGCONT, which client_waiting can see.
void XServer::freeze(bool frozen) {
  if (pid_ > 0) kill(pid_, frozen ? SIGSTOP : SIGCONT);
}

// Needs a display: the number is display_ without its colon, ":99" giving "99".
bool XServer::client_waiting() const {
  // The server's end of every connection, and its listening sockets, carry its
  // socket's name; their receive queues hold what it has not taken yet.
  const std::string number = display_.substr(1);
  std::istringstream sockets(run({"ss", "-x", "-a", "-n", "-H"}, {}).out);
  std::string line;
  while (std::getline(sockets, line)) {
    std::istringstream fields(line);
    std::string netid, state, local;
    long unread = 0, unsent = 0;
    fields >> netid >> state >> unread >> unsent >> local;
    // The name starts with "@" for a socket in Linux's abstract namespace and is a plain path
    // otherwise. A row with 32 unread bytes on either one counts.
    if ((local == "/tmp/.X11-unix/X" + number || local == "@/tmp/.X11-unix/X" + number) && unread > 0) return true;
  }
  return false;
}

XServer::~XServer() {
  // A stopped process does not act on SIGTERM, so without this the wait below would never return.
  freeze(false);
  for (const pid_t p : {wm_pid_, pid_}) {
    if (p > 0) {
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
  }
  if (!config_.empty()) {
    for (const char* end : {"", ".log", ".log.old"}) std::remove((config_ + end).c_str());
  }
}

// Steers SDL to this X server even when the tests run inside a Wayland desktop, and keeps its
// sound off real devices.
EnvChanges XServer::env() const {
  return {{"DISPLAY", display_}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

// Only the output comes back; a tool that fails shows by what is absent from it.
std::string XServer::tool(const std::vector<std::string>& argv) const { return run(argv, env()).out; }

std::string XServer::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return tool(argv);
}

unsigned long XServer::horavant_window() const {
  unsigned long window = 0;
  // No match prints nothing, which strtoul turns into 0, so the search is repeated. Of several
  // matches the first is taken; 0 is returned if none turns up in time.
  wait_for([&] { return (window = std::strtoul(xdotool({"search", "--name", "^Horavant$"}).c_str(), nullptr, 10)) != 0; },
           30);
  return window;
}

// Sends the message a window manager sends when the user closes a window, so the program ends by
// its own path. True means the event was sent, not that the window is gone.
bool XServer::close_window(unsigned long window) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window.
  const Status sent = XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return sent != 0;
}

bool XServer::paint_over_and_expose(unsigned long window) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  XWindowAttributes a{};
  const bool found = XGetWindowAttributes(d, window, &a) != 0;
  if (found) {
    GC gc = XCreateGC(d, window, 0, nullptr);
    // Red and blue at full, 0xFF00FF with the usual masks: whatever the program fails to redraw
    // stands out from its picture.
    XSetForeground(d, gc, a.visual->red_mask | a.visual->blue_mask);
    XFillRectangle(d, window, gc, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    // Zero width and height reach to the window's far edges; True asks for the Expose event that
    // makes the program draw again.
    XClearArea(d, window, 0, 0, 0, 0, True);
    XFreeGC(d, gc);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return found;
}

bool XServer::take_focus_away() const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  // With the focus on None, the server drops typed keys until a focus is set again.
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

bool XServer::pointer_visible() const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  bool visible = false;
  if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
    // The cursor's pixels are ARGB. One pixel with any alpha makes it visible, so 0xFF000000,
    // opaque black, counts; a wholly transparent cursor is a hidden one.
    for (int i = 0; i < c->width * c->height; ++i) visible = visible || (c->pixels[i] >> 24) != 0;
    XFree(c);
  }
  XCloseDisplay(d);
  return visible;
}

// Zero seconds turns the saver off. The 0 after it is the interval, for no periodic change of the
// pattern.
bool XServer::set_screen_saver(int seconds) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  XSetScreenSaver(d, seconds, 0, PreferBlanking, AllowExposures);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

bool XServer::screen_saver_on() const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  bool on = false;
  if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
    if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) on = info->state == ScreenSaverOn;
    XFree(info);
  }
  XCloseDisplay(d);
  return on;
}

namespace {

std::uint32_t big_endian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended and spoil the bytes before it.
  // 00 00 00 64 in hex gives 100.
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

int shift_of(std::uint32_t mask) {
  int s = 0;
  // 0xFF0000 gives 16. A zero mask has no lowest bit to find and would loop for ever, hence the
  // first test.
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// A channel of a pixel, widened to 8 bits.
std::uint32_t widened(std::uint32_t pixel, std::uint32_t mask) {
  const std::uint32_t top = mask >> shift_of(mask);
  if (top == 0) return 0;
  // Scales so that the channel's top value becomes 255: with mask 0xF800 the top is 31, so 31
  // gives 255 and 16 gives 16 * 255 / 31 = 131.
  return ((pixel & mask) >> shift_of(mask)) * 255 / top;
}

}  // namespace

namespace {

// Any failure returns the Shot as constructed, without a size, so a caller can simply try again.
Shot xwd(const XServer& x, const std::vector<std::string>& which) {
  Shot shot;
  const TestDir dir;
  const std::string path = dir.file("shot.xwd");
  std::vector<std::string> argv{"xwd", "-silent"};
  argv.insert(argv.end(), which.begin(), which.end());
  argv.insert(argv.end(), {"-out", path});
  run(argv, x.env());
  std::ifstream in(path, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 25 words of 4 bytes: below this the header reads would run past the end.
  if (s.size() < 100) return shot;
  // The XWD header: 25 big-endian words, the window name, the colour map, the pixels.
  const std::uint32_t header = big_endian(s, 0), width = big_endian(s, 16), height = big_endian(s, 20);
  const std::uint32_t byte_order = big_endian(s, 28), bpp = big_endian(s, 44), line = big_endian(s, 48);
  const std::uint32_t rmask = big_endian(s, 56), gmask = big_endian(s, 60), bmask = big_endian(s, 64);
  const std::uint32_t ncolours = big_endian(s, 76);
  // The header size already includes the window name; each colour map entry takes 12 bytes. A
  // header of 107 with 256 colours puts the pixels at 3179.
  const std::size_t data = header + 12 * static_cast<std::size_t>(ncolours);
  // The root window's dump may call its 4-byte pixels 24 bits.
  const std::size_t bytes = bpp == 24 && line >= 4 * width ? 4 : bpp / 8;
  // Must precede the loops, which index the dump unchecked. It turns away odd pixel sizes and
  // dumps cut short; rows are counted by line, which may include padding.
  if ((bytes != 1 && bytes != 2 && bytes != 4) || bpp % 8 != 0 ||
      s.size() < data + static_cast<std::size_t>(line) * height)
    return shot;
  shot.w = static_cast<int>(width);
  shot.h = static_cast<int>(height);
  shot.rgb.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t xx = 0; xx < width; ++xx) {
      const std::size_t at = data + static_cast<std::size_t>(y) * line + bytes * static_cast<std::size_t>(xx);
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint32_t b = static_cast<unsigned char>(s[at + i]);
        // Byte order 0 is least significant first: 55 FF FF 00 in hex gives 0x00FFFF55. Otherwise
        // the first of four bytes is shifted by 24.
        v |= byte_order == 0 ? b << (8 * i) : b << (8 * (bytes - 1 - i));
      }
      const std::uint32_t r = widened(v, rmask), g = widened(v, gmask), b = widened(v, bmask);
      shot.rgb[static_cast<std::size_t>(y) * width + xx] = r << 16 | g << 8 | b;
    }
  return shot;
}

}  // namespace

Shot screenshot(const XServer& x, unsigned long window) { return xwd(x, {"-id", std::to_string(window)}); }

// The root's dump takes in the windows lying on it, so it shows the screen as a whole.
Shot screenshot_root(const XServer& x) { return xwd(x, {"-root"}); }

}  // namespace hv::test
