// Every way out of the window program, at the awkward moments: in the middle of the
// chime, after a pile of full-screen toggles, when the X server goes away, after full
// screen and a focus change, and with a trace path that is not a plain file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/letterbox.hpp"
#include "sdl/traced_run.hpp"
#include "sdl/x_server.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The last speaker switch in a trace: "tone-on" or "tone-off", "" when none.
std::string last_switch(const std::string& trace) {
  std::istringstream in(trace);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.rfind("tone-", 0) == 0) last = line.substr(0, line.find(' '));
  }
  return last;
}

// Whether the child has not ended yet (an ended one stays a zombie until waited for).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  stat >> id >> name >> state;
  return !state.empty() && state != "Z";
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// n presses of a key in one go.
void presses(const XServer& x, const std::string& key, int n) {
  // Apart by a few milliseconds: a release and a press at the same instant are auto-repeat.
  std::vector<std::string> args{"key", "--delay", "4"};
  for (int i = 0; i < n; ++i) args.push_back(key);
  x.xdotool(args);
}

bool full_screen(const XServer& x, unsigned long win) {
  return x.tool({"xprop", "-id", std::to_string(win), "_NET_WM_STATE"}).find("FULLSCREEN") != std::string::npos;
}

// The window manager has framed the window, and so placed it.
bool framed(const XServer& x, unsigned long win) {
  return x.tool({"xprop", "-id", std::to_string(win), "_NET_FRAME_EXTENTS"}).find(" = ") != std::string::npos;
}

// The settings panel's instruction line, light grey on row 10 of the 640 x 350 screen:
// printed once the curtain has closed.
bool settings_panel(const Shot& s) {
  if (s.w == 0) return false;
  const Rect a = place_picture(s.w, s.h, 640, 350).area;
  int n = 0;
  for (int y = a.y0 + 126 * a.height() / 350; y < a.y0 + 140 * a.height() / 350; ++y)
    for (int x = a.x0 + 24 * a.width() / 640; x < a.x0 + 361 * a.width() / 640; ++x) n += s.at(x, y) == rgb(7) ? 1 : 0;
  return n > 200;
}

TEST(SdlEnding, EveryWayOutInTheMiddleOfTheChimeEndsAtOnceWithTheSpeakerOff) {
  XServer server;
  HV_REQUIRE_X(server);
  struct Case {
    const char* how;
    int sig, status;
  };
  // A signal of -1 is Ctrl+Q, typed into the window.
  for (const Case c : {Case{"close", 0, 0}, Case{"Ctrl+Q", -1, 0}, Case{"SIGTERM", SIGTERM, 143},
                       Case{"SIGINT", SIGINT, 130}, Case{"SIGHUP", SIGHUP, 129}}) {
    SCOPED_TRACE(c.how);
    TracedRun traced(server.env(), "disk");
    const std::string& trace = traced.trace;
    traced.env.emplace_back("SDL_DISKAUDIOFILE", traced.file("chime.raw"));
    Child probe({HV_SDL_PROBE, "chime"}, traced.env);
    ASSERT_EQ(probe.line(10000), "ready") << probe.err();
    const unsigned long win = server.horavant_window();
    if (c.sig == -1) server.xdotool({"windowfocus", "--sync", std::to_string(win)});
    ASSERT_TRUE(wait_for([&] { return last_switch(slurp(trace)) == "tone-on"; }, 30)) << "no tone";
    const auto t0 = clock_type::now();
    if (c.sig == 0) {
      ASSERT_TRUE(server.close_window(win));
    } else if (c.sig == -1) {
      server.xdotool({"key", "ctrl+q"});
    } else {
      kill(probe.pid(), c.sig);
    }
    EXPECT_EQ(probe.wait(10000), c.status) << probe.err();
    const double took = seconds_since(t0);
    // Well under half a second on an idle machine; the bound leaves room for a loaded one.
    EXPECT_LT(took, 1.5) << "the sweep played on";
    EXPECT_EQ(last_switch(slurp(trace)), "tone-off");
    std::printf("%s in the chime: ended after %.0f ms\n", c.how, took * 1e3);
  }
}

// The same in the real program: the clock started a few seconds before a full hour
// with the chime on (the time of day moved there by faketime), closed as it chimes.
TEST(SdlEnding, ClosingTheRealProgramAsItChimesEndsAtOnce) {
  // libfaketime's wrapped futex calls and the sanitizer runtime abort each other now
  // and then at exit; the test before covers the same way out under the sanitizers.
  if (HV_SANITIZE) GTEST_SKIP() << "faketime and the sanitizer runtime do not mix";
  HV_REQUIRE_TOOL("faketime", "faketime");
  XServer server;
  HV_REQUIRE_X(server);
  TracedRun traced(server.env());
  const std::string& trace = traced.trace;
  traced.env.emplace_back("FAKETIME_DONT_FAKE_MONOTONIC", "1");
  traced.env.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0:halt_on_error=1");
  Child horavant({"faketime", "-f", "@2026-12-23 10:59:34", HV_HORAVANT}, traced.env);
  const unsigned long win = server.horavant_window();
  ASSERT_NE(win, 0u);
  const std::string w = std::to_string(win);
  server.xdotool({"windowfocus", "--sync", w});
  server.xdotool({"key", "a"});
  ASSERT_TRUE(wait_for([&] { return settings_panel(screenshot(server, win)); }, 60)) << "the curtain never closed";
  // Sound, Stundenschlag an; then Programmstart.
  server.xdotool({"key", "--delay", "300", "F1", "Right", "Right", "Down", "Return", "F1", "Return"});
  // The notice, the clock, and the first tone of the sweep at the full hour.
  ASSERT_TRUE(wait_for([&] { return slurp(trace).find("tone-on") != std::string::npos; }, 90)) << "no chime by 11:00";
  // Well into the 34 tones of the sweep, one of them sounding.
  ASSERT_TRUE(wait_for(
      [&] {
        const std::string t = slurp(trace);
        return count_of(t, "tone-on") >= 10 && last_switch(t) == "tone-on";
      },
      30));
  const auto t0 = clock_type::now();
  ASSERT_TRUE(server.close_window(win));
  EXPECT_EQ(horavant.wait(10000), 0) << horavant.err();
  const double took = seconds_since(t0);
  EXPECT_LT(took, 1.5);
  EXPECT_EQ(last_switch(slurp(trace)), "tone-off");
  std::printf("horavant closed in the chime: ended after %.0f ms\n", took * 1e3);
}

// The keys that end the real program, at once and with exit code 0, with and without
// a window manager: Ctrl+Q on the title screen, in the curtain and in the clock, and
// Esc in a clock started with --clock.
TEST(SdlEnding, CtrlQAndEscInAStraightClockEndTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> keys;  // typed one after the other, the last one ends
  };
  const Case cases[] = {
      {"Ctrl+Q on the title screen", {}, {"ctrl+q"}},
      {"Ctrl+Q in the curtain", {}, {"a", "ctrl+q"}},
      {"Ctrl+Q in the clock", {"--clock", "--tick"}, {"ctrl+q"}},
      {"Ctrl+Q in the clock in full screen", {"--clock", "--fullscreen"}, {"ctrl+q"}},
      {"Esc in the clock", {"--clock", "--date"}, {"Escape"}},
  };
  for (const bool window_manager : {false, true}) {
    XServer server({1280, 1024, window_manager});
    HV_REQUIRE_X(server);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (window_manager ? ", window manager" : ", no window manager"));
      const TracedRun traced(server.env());
      const std::string& trace = traced.trace;
      std::vector<std::string> argv{HV_HORAVANT};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      Child horavant(argv, traced.env);
      const unsigned long win = server.horavant_window();
      ASSERT_NE(win, 0u);
      // The first picture is up, so the program reads keys.
      ASSERT_TRUE(wait_for([&] { return slurp(trace).find("present ") != std::string::npos; }, 30));
      server.xdotool({"windowfocus", "--sync", std::to_string(win)});
      for (const std::string& k : c.keys) server.xdotool({"key", k});
      EXPECT_EQ(horavant.wait(10000), 0) << horavant.err();
      EXPECT_EQ(own_lines(horavant.err()), "");
      const std::string last = last_switch(slurp(trace));
      EXPECT_TRUE(last.empty() || last == "tone-off") << last;
      // The window has gone with its program before the next one starts.
      EXPECT_TRUE(wait_for([&] { return server.xdotool({"search", "--name", "^Horavant$"}).empty(); }, 30));
    }
  }
}

// Ctrl+Q held down since before the start (left down by another program) is no
// request: the X server repeats it as presses once the window has the focus. Let go
// and pressed again, it ends the program.
TEST(SdlEnding, ACtrlQHeldSinceBeforeTheStartDoesNotEndTheProgram) {
  for (const bool window_manager : {false, true}) {
    SCOPED_TRACE(window_manager ? "window manager" : "no window manager");
    XServer server({1280, 1024, window_manager});
    HV_REQUIRE_X(server);
    const TestDir dir;
    const std::string trace = dir.file("trace");
    EnvChanges env = server.env();
    env.emplace_back("SDL_AUDIODRIVER", "dummy");
    env.emplace_back("HORAVANT_TRACE", trace);
    server.xdotool({"keydown", "ctrl+q"});
    Child horavant({HV_HORAVANT}, env);
    const unsigned long win = server.horavant_window();
    ASSERT_NE(win, 0u) << horavant.err();
    ASSERT_TRUE(wait_for([&] { return slurp(trace).find("present ") != std::string::npos; }, 30));
    server.xdotool({"windowfocus", "--sync", std::to_string(win)});
    // Room for the server's repeats (they begin after about 0.7 s).
    sleep_s(2);
    EXPECT_TRUE(running(horavant.pid())) << horavant.err();
    server.xdotool({"keyup", "ctrl+q"});
    server.xdotool({"key", "ctrl+q"});
    EXPECT_EQ(horavant.wait(10000), 0) << horavant.err();
    EXPECT_EQ(own_lines(horavant.err()), "");
  }
}

// Toggles taken together count by their net change, and no pile of them holds up a
// key or a signal. The program is stopped while the presses pile up, so that it
// finds them all at once, as after a busy moment.
TEST(SdlEnding, PiledUpFullScreenTogglesNeitherStallTheProgramNorDelayASignal) {
  XServer server({1280, 1024, true});
  HV_REQUIRE_X(server);
  Child probe({HV_SDL_PROBE, "window"}, server.env());
  ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
  const unsigned long win = server.horavant_window();
  server.xdotool({"windowfocus", "--sync", std::to_string(win)});
  ASSERT_TRUE(wait_for([&] { return framed(server, win); }, 30));
  const std::string before = server.xdotool({"getwindowgeometry", std::to_string(win)});
  const auto piled_up = [&](int toggles, const char* then) {
    kill(probe.pid(), SIGSTOP);
    presses(server, "F11", toggles);
    if (then) server.xdotool({"key", then});
    kill(probe.pid(), SIGCONT);
  };

  piled_up(40, "b");
  auto t0 = clock_type::now();
  EXPECT_EQ(probe.line(3000), "key 98 48 62");
  std::printf("40 toggles: the next key after %.0f ms\n", seconds_since(t0) * 1e3);
  sleep_s(0.5);  // room for a wrong request to reach the window manager
  EXPECT_FALSE(full_screen(server, win));
  EXPECT_EQ(server.xdotool({"getwindowgeometry", std::to_string(win)}), before);

  piled_up(41, "c");
  EXPECT_EQ(probe.line(3000), "key 99 46 63");
  EXPECT_TRUE(wait_for([&] { return full_screen(server, win); }, 20));

  kill(probe.pid(), SIGSTOP);
  presses(server, "F11", 40);
  kill(probe.pid(), SIGTERM);
  t0 = clock_type::now();
  kill(probe.pid(), SIGCONT);
  EXPECT_EQ(probe.wait(5000), 143);
  const double took = seconds_since(t0);
  EXPECT_LT(took, 1.0);
  std::printf("SIGTERM behind 40 toggles: ended after %.0f ms\n", took * 1e3);
}

// Held up where no event can wake it (an X server that does not answer, before the
// window or in the middle of drawing), the program still ends on a signal, at once.
TEST(SdlEnding, ASignalEndsTheProgramEvenWhileTheDisplayHangs) {
  HV_REQUIRE_TOOL("ss", "iproute2");
  struct Case {
    const char* when;
    int sig, status;
  };
  for (const Case c : {Case{"before the window", SIGTERM, 143}, Case{"before the window", SIGINT, 130},
                       Case{"while drawing", SIGTERM, 143}}) {
    SCOPED_TRACE(c.when);
    XServer server;
    HV_REQUIRE_X(server);
    const TracedRun traced(server.env());
    const std::string& trace = traced.trace;
    std::unique_ptr<Child> probe;
    if (std::string(c.when) == "before the window") {
      server.freeze(true);
      probe = std::make_unique<Child>(std::vector<std::string>{HV_SDL_PROBE, "redraw"}, traced.env);
    } else {
      probe = std::make_unique<Child>(std::vector<std::string>{HV_SDL_PROBE, "redraw"}, traced.env);
      ASSERT_EQ(probe->line(10000), "ready") << probe->err();
      ASSERT_TRUE(wait_for([&] { return slurp(trace).find("present ") != std::string::npos; }, 30));
      server.freeze(true);
    }
    // Inside the connection to the server, or a redraw waiting for its answer.
    ASSERT_TRUE(wait_for([&] { return server.client_waiting(); }, 30)) << "the probe never turned to the server";
    const auto t0 = clock_type::now();
    kill(probe->pid(), c.sig);
    EXPECT_EQ(probe->wait(3000), c.status);
    const double took = seconds_since(t0);
    EXPECT_LT(took, 1.0);
    std::printf("%s with the display hung: ended after %.0f ms\n", c.when, took * 1e3);
    server.freeze(false);
  }
}

// The program's own line and a code of its own, not Xlib's "X connection broken".
TEST(SdlEnding, AVanishingDisplayEndsWithTheProgramsOwnMessage) {
  for (const char* program : {"horavant", "redraw", "chime"}) {
    SCOPED_TRACE(program);
    XServer server;
    HV_REQUIRE_X(server);
    const TracedRun traced(server.env());
    const std::string& trace = traced.trace;
    std::unique_ptr<Child> child;
    if (std::string(program) == "horavant") {
      child = std::make_unique<Child>(std::vector<std::string>{HV_HORAVANT}, traced.env);
    } else {
      child = std::make_unique<Child>(std::vector<std::string>{HV_SDL_PROBE, program}, traced.env);
      ASSERT_EQ(child->line(10000), "ready") << child->err();
    }
    // Running, its first picture shown.
    ASSERT_TRUE(wait_for([&] { return slurp(trace).find("present ") != std::string::npos; }, 30)) << child->err();
    const auto t0 = clock_type::now();
    server.kill_server();
    EXPECT_EQ(child->wait(5000), 74) << child->err();
    EXPECT_LT(seconds_since(t0), 1.5);
    EXPECT_EQ(child->err().rfind("Horavant: ", 0), 0u) << child->err();
    EXPECT_EQ(count_of(own_lines(child->err()), "\n"), 1u) << child->err();
    EXPECT_EQ(child->out(), "");
  }
}

// Under a window manager, after full screen and the focus taken away and given back,
// a close or a signal ends the program cleanly every time.
TEST(SdlEnding, AfterFullScreenAndAFocusChangeEveryEndIsClean) {
  XServer server({1280, 1024, true});
  HV_REQUIRE_X(server);
  int runs = 0, bad = 0;
  for (int i = 0; i < 24; ++i) {
    const bool by_signal = i % 2 == 1;
    Child probe({HV_SDL_PROBE, "window"}, server.env());
    ASSERT_EQ(probe.line(10000), "ready 350") << probe.err();
    const unsigned long win = server.horavant_window();
    const std::string w = std::to_string(win);
    server.xdotool({"windowfocus", "--sync", w});
    server.xdotool({"key", "F11"});
    EXPECT_TRUE(wait_for([&] { return full_screen(server, win); }, 20)) << "run " << i;
    server.take_focus_away();
    server.xdotool({"windowfocus", w});
    server.xdotool({"key", "F11"});
    if (by_signal) {
      kill(probe.pid(), SIGTERM);
    } else {
      server.close_window(win);
    }
    const int status = probe.wait(5000);
    ++runs;
    if (status != (by_signal ? 143 : 0) || !own_lines(probe.err()).empty()) {
      ++bad;
      ADD_FAILURE() << "run " << i << (by_signal ? " SIGTERM" : " close") << ": " << status << " " << probe.err();
    }
  }
  std::printf("%d of %d ends unclean\n", bad, runs);
}

TEST(SdlEnding, TraceTakesOnlyAPlainFileThatKeepsLinesAndNeverBlocks) {
  XServer server;
  HV_REQUIRE_X(server);
  const TestDir temp;
  const std::string fifo = temp.file("fifo"), dir = temp.file("dir"), file = temp.file("trace");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // A link planted to another file, which must never take a line; a file of another
  // user; folders where anyone may plant a file, with and without the sticky bit.
  const std::string kept = temp.file("kept"), link = temp.file("link"), theirs = temp.file("theirs");
  const std::string open_dir = temp.file("open"), sticky_dir = temp.file("sticky");
  std::ofstream(kept) << "kept\n";
  ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkdir(open_dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open_dir.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(sticky_dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky_dir.c_str(), 01777), 0);
  std::ofstream(theirs) << "theirs\n";
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::string path;
    bool taken;
    std::string says;  // what the line gives as the reason, if one is given
  };
  std::vector<Case> cases = {
      // /proc/self/mem is a "regular" file that would take the lines into the process's memory.
      {fifo, false, ""}, {dir, false, ""}, {dir + "/no/such/folder", false, ""}, {"/proc/self/mem", false, ""},
      {file, true, ""},
      {link, false, "(it is a symbolic link)"},
      {open_dir + "/trace", false, "(its folder may be written by anyone)"},
      {sticky_dir + "/trace", true, ""},
  };
  if (root) cases.push_back({theirs, false, "(it belongs to another user)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EnvChanges env = server.env();
    env.emplace_back("HORAVANT_TRACE", c.path);
    Child probe({HV_SDL_PROBE, "idle"}, env);
    // A FIFO nobody reads must not hold up the start, nor a signal.
    EXPECT_EQ(probe.line(5000), "ready") << probe.err();
    kill(probe.pid(), SIGTERM);
    EXPECT_EQ(probe.wait(2000), 143);
    if (c.taken) {
      EXPECT_EQ(own_lines(probe.err()), "");
      EXPECT_NE(slurp(c.path).find("present "), std::string::npos);
    } else {
      EXPECT_EQ(count_of(own_lines(probe.err()), "\n"), 1u) << probe.err();
      EXPECT_EQ(probe.err().rfind("Horavant: HORAVANT_TRACE", 0), 0u) << probe.err();
      EXPECT_NE(probe.err().find(c.says), std::string::npos) << probe.err();
    }
  }
  EXPECT_EQ(slurp(kept), "kept\n");
  EXPECT_EQ(slurp(theirs), "theirs\n");
  EXPECT_FALSE(std::filesystem::exists(open_dir + "/trace"));
  struct stat st {};
  EXPECT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// A trace that cannot take another line (here the file-size limit) ends with one line
// on standard error; the program does not end by SIGXFSZ.
TEST(SdlEnding, ATraceThatCannotBeWrittenEndsAndTheProgramGoesOn) {
  XServer server;
  HV_REQUIRE_X(server);
  const TestDir temp;
  const std::string file = temp.file("trace");
  std::ofstream(file) << "full here\n";
  EnvChanges env = server.env();
  env.emplace_back("HORAVANT_TRACE", file);
  Child probe({"prlimit", "--fsize=10", "--", HV_SDL_PROBE, "idle"}, env);
  EXPECT_EQ(probe.line(5000), "ready") << probe.err();
  kill(probe.pid(), SIGTERM);
  EXPECT_EQ(probe.wait(2000), 143) << probe.err();
  // The path as values from the environment are shown: cut after 60 characters.
  const std::string shown = file.size() > 60 ? file.substr(0, 60) + "..." : file;
  EXPECT_EQ(own_lines(probe.err()), "Horavant: HORAVANT_TRACE " + shown + " cannot be written (File too large); the trace ends\n");
  EXPECT_EQ(slurp(file), "full here\n");
}

// Under a limit the program either runs or ends with a line of its own and a status the
// manual lists: never an uncaught exception (134), never a wrong reason.
TEST(SdlEnding, UnderALimitTheProgramRunsOrSaysWhatIsShort) {
  XServer server;
  HV_REQUIRE_X(server);
  // A limit on processes holds only for an ordinary user: the program runs as nobody.
  const passwd* nobody = getpwnam("nobody");
  const TestDir temp;
  const std::string program = temp.file("horavant");
  std::filesystem::copy_file(HV_HORAVANT, program);
  if (nobody != nullptr && geteuid() == 0) {
    ASSERT_EQ(chown(temp.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const std::vector<std::string> as_nobody =
      nobody != nullptr && geteuid() == 0
          ? std::vector<std::string>{"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                     "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"}
          : std::vector<std::string>{};
  struct Case {
    std::vector<std::string> limit;
    bool runs;           // a window comes, and SIGTERM ends it
    int status;          // otherwise the status and the line
    const char* says;
  };
  const Case cases[] = {
      // No thread can start beside the main one.
      {{"--nproc=1"}, true, 0, ""},
      // Five descriptors: the standard three and the program's own leave none for a connection.
      {{"--nofile=5"}, false, 61,
       "Horavant: no display (the process is out of file descriptors: at most 5 may be open (ulimit -n))\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit[0]);
    // The sanitizers' runtime opens files of its own as it checks (and fails for want of them).
    if (HV_SANITIZE && c.limit[0].rfind("--nofile", 0) == 0) continue;
    std::vector<std::string> argv = as_nobody;
    argv.push_back("prlimit");
    argv.insert(argv.end(), c.limit.begin(), c.limit.end());
    argv.insert(argv.end(), {"--", program});
    EnvChanges env = server.env();
    env.emplace_back("SDL_AUDIODRIVER", "dummy");
    env.emplace_back("HOME", temp.path().string());
    Child horavant(argv, env);
    if (c.runs) {
      EXPECT_NE(server.horavant_window(), 0u) << horavant.err();
      kill(horavant.pid(), SIGTERM);
      EXPECT_EQ(horavant.wait(10000), 143) << horavant.err();
      EXPECT_EQ(own_lines(horavant.err()), "");
    } else {
      EXPECT_EQ(horavant.wait(10000), c.status) << horavant.err();
      EXPECT_EQ(own_lines(horavant.err()), c.says);
    }
  }
  // Short of address space the outcome depends on where the libraries land; each run
  // is one the manual lists.
  for (int step = 0; step < 6; ++step) {
    EnvChanges env = server.env();
    env.emplace_back("SDL_AUDIODRIVER", "dummy");
    Child horavant({"prlimit", "--as=" + std::to_string((24 + step * 2) << 20), "--", HV_HORAVANT}, env);
    const auto shown = [&] { return !server.tool({"xdotool", "search", "--name", "^Horavant$"}).empty(); };
    wait_for([&] { return !running(horavant.pid()) || shown(); }, 30);
    const bool window = shown();
    if (window) kill(horavant.pid(), SIGTERM);
    const int status = horavant.wait(10000);
    const std::string err = own_lines(horavant.err());
    std::printf("address space %d MiB: %s, status %d\n", 24 + step * 2, window ? "a window" : "no window", status);
    if (status == 255) {
      EXPECT_EQ(horavant.out(), "Out of Memory Error\r\n");
    } else if (status == 127) {
      EXPECT_NE(err.find("error while loading shared libraries"), std::string::npos) << err;
    } else {
      EXPECT_TRUE(window && status == 143) << status << ": " << err;
    }
    EXPECT_EQ(err.find("terminate called"), std::string::npos) << err;
  }
}

// Every status the tests above see is one the manual lists, and the trace is described.
TEST(SdlEnding, TheManualListsEveryExitStatusAndTheTrace) {
  const std::string page = slurp(HV_SOURCE_DIR "/man/horavant.1");
  const auto section = [&](const std::string& name) {
    const auto from = page.find(".SH " + name);
    if (from == std::string::npos) return std::string();
    return page.substr(from, page.find("\n.SH ", from + 1) - from);
  };
  const std::string exits = section("EXIT STATUS");
  for (const char* code : {"0", "1", "2", "61", "74", "129", "130", "143", "255"}) {
    std::istringstream in(exits);
    std::string line;
    bool listed = false;
    while (std::getline(in, line)) {
      if (line.rfind(".B", 0) != 0) continue;
      std::istringstream words(line.substr(line.find(' ') + 1));
      std::string w;
      while (words >> w) listed = listed || w == code || w == std::string("\"") + code;
    }
    EXPECT_TRUE(listed) << code;
  }
  EXPECT_NE(section("ENVIRONMENT").find("HORAVANT_TRACE"), std::string::npos);
}

}  // namespace
}  // namespace hv::test
