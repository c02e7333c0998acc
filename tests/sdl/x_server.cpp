#include "sdl/x_server.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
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

#include "temp_dir.hpp"

namespace hv::test {

XServer::XServer() {
  const std::array<const char*, 3> tools = {"Xvfb", "xdotool", "xwd"};
  if (const auto missing = std::find_if_not(tools.begin(), tools.end(), on_path); missing != tools.end()) {
    why_not_ = std::string(*missing) + " is missing: apt-get install xvfb xdotool x11-apps";
    return;
  }
  int fd[2];
  if (pipe(fd) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fd[0]);
    // Its complaints about displays in use are no concern of the tests.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    const std::string out = std::to_string(fd[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", out.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  pollfd p{fd[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fd[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fd[0]);
  if (number.empty()) {
    why_not_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

EnvChanges XServer::env() const {
  return {{"DISPLAY", display_}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

std::string XServer::tool(const std::vector<std::string>& argv) const { return run(argv, env()).out; }

unsigned long XServer::horavant_window() const {
  const std::string out = tool({"xdotool", "search", "--sync", "--name", "^Horavant$"});
  return std::strtoul(out.c_str(), nullptr, 10);
}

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
  const Status sent = XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return sent != 0;
}

bool XServer::take_focus_away() const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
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
    for (int i = 0; i < c->width * c->height; ++i) visible = visible || (c->pixels[i] >> 24) != 0;
    XFree(c);
  }
  XCloseDisplay(d);
  return visible;
}

namespace {

std::uint32_t big_endian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

int shift_of(std::uint32_t mask) {
  int s = 0;
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

}  // namespace

Shot screenshot(const XServer& x, unsigned long window) {
  Shot shot;
  const TestDir dir;
  const std::string path = dir.file("shot.xwd");
  run({"xwd", "-silent", "-id", std::to_string(window), "-out", path}, x.env());
  std::ifstream in(path, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.size() < 100) return shot;
  // The XWD header: 25 big-endian words, the window name, the colour map, the pixels.
  const std::uint32_t header = big_endian(s, 0), width = big_endian(s, 16), height = big_endian(s, 20);
  const std::uint32_t byte_order = big_endian(s, 28), bpp = big_endian(s, 44), line = big_endian(s, 48);
  const std::uint32_t rmask = big_endian(s, 56), gmask = big_endian(s, 60), bmask = big_endian(s, 64);
  const std::uint32_t ncolours = big_endian(s, 76);
  const std::size_t data = header + 12 * static_cast<std::size_t>(ncolours);
  if (bpp != 32 || s.size() < data + static_cast<std::size_t>(line) * height) return shot;
  shot.w = static_cast<int>(width);
  shot.h = static_cast<int>(height);
  shot.rgb.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t xx = 0; xx < width; ++xx) {
      const std::size_t at = data + static_cast<std::size_t>(y) * line + 4 * static_cast<std::size_t>(xx);
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t b = static_cast<unsigned char>(s[at + i]);
        v |= byte_order == 0 ? b << (8 * i) : b << (8 * (3 - i));
      }
      const std::uint32_t r = (v & rmask) >> shift_of(rmask), g = (v & gmask) >> shift_of(gmask),
                          b = (v & bmask) >> shift_of(bmask);
      shot.rgb[static_cast<std::size_t>(y) * width + xx] = r << 16 | g << 8 | b;
    }
  return shot;
}

}  // namespace hv::test
