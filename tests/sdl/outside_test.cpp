// The outside world on a real process: no display, no audio device, signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "host/posix/compose_cache.hpp"
#include "host/posix/dbus_probe.hpp"
#include "sdl/process.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

TEST(SdlOutside, NoDisplayIsRuntimeError61AndTheMessageNamesTheDisplay) {
  struct Case {
    std::optional<std::string> display, driver;
    const char* named;
  };
  // With the X11 driver asked for, and with SDL left to choose, when it would fall
  // back to a driver that shows nothing; without a display and with one that is not there.
  for (const Case& c : {Case{std::nullopt, "x11", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
                        Case{std::nullopt, std::nullopt, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
                        Case{":199", "x11", "cannot open DISPLAY=:199"},
                        Case{":199", std::nullopt, "cannot open DISPLAY=:199"}}) {
    SCOPED_TRACE(c.display.value_or("no DISPLAY") + ", " + c.driver.value_or("SDL's choice"));
    const Finished f = run({HV_HORAVANT}, {{"DISPLAY", c.display},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"SDL_VIDEODRIVER", c.driver},
                                           {"SDL_AUDIODRIVER", "dummy"}},
                           10000);
    EXPECT_EQ(f.status, 61);
    EXPECT_EQ(f.out, "Horavant Runtime Error  061\n");
    EXPECT_NE(f.err.find("Horavant: no display (" + std::string(c.named)), std::string::npos) << f.err;
  }
}

// Values from the environment reach a terminal as arguments do: control bytes escaped,
// cut after 60 characters, never a raw escape sequence nor a page of one value.
TEST(SdlOutside, EnvironmentValuesInMessagesAreEscapedAndCut) {
  struct Case {
    EnvChanges env;
    std::string says;
  };
  const std::string long_trace = "/" + std::string(5000, 't');
  const Case cases[] = {
      {{{"DISPLAY", "a\x1b[31mb:0"}}, "Horavant: no display (cannot open DISPLAY=a\\x1b[31mb:0"},
      {{{"DISPLAY", "a\xc2\x9b" "31mb:0"}}, "Horavant: no display (cannot open DISPLAY=a\\xc2\\x9b31mb:0"},
      {{{"DISPLAY", std::string(100000, 'd')}}, "Horavant: no display (cannot open DISPLAY=" + std::string(60, 'd') + "...:"},
      {{{"DISPLAY", std::nullopt}, {"HORAVANT_TRACE", long_trace}},
       "Horavant: HORAVANT_TRACE /" + std::string(59, 't') + "... cannot be written (File name too long); no trace\n"},
  };
  for (const Case& c : cases) {
    EnvChanges env = c.env;
    env.insert(env.end(), {{"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}});
    const Finished f = run({HV_HORAVANT}, env, 10000);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(f.status, 61);
    const std::string err = own_lines(f.err);
    EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 300);
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(err.find("\xc2\x9b"), std::string::npos);
    EXPECT_LT(err.size(), 400u) << err.substr(0, 300);
  }
}

TEST(SdlOutside, WithoutAnAudioDeviceTonesKeepTheirTimeSilently) {
  struct Case {
    const char* driver;
    int messages;
  };
  for (const Case c : {Case{"no-such-driver", 1}, Case{"dummy", 0}}) {
    const Finished f = run({HV_SDL_PROBE, "ticks"}, {{"SDL_AUDIODRIVER", c.driver}, {"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(f.status, 0) << c.driver;
    // Two tones of duration 1, each started just after a boundary: 2 ticks each.
    EXPECT_EQ(f.out.substr(0, f.out.find('\n')), "ticks 4") << c.driver;
    std::size_t n = 0;
    for (std::size_t at = 0; (at = f.err.find("no audio device", at)) != std::string::npos; ++at) ++n;
    EXPECT_EQ(n, static_cast<std::size_t>(c.messages)) << c.driver << ": " << f.err;
  }
}

TEST(SdlOutside, SignalsEndAPauseWithoutAWindowAtOnce) {
  struct Case {
    int sig, status;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    Child probe({HV_SDL_PROBE, "sleep"}, {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "dummy"}});
    ASSERT_EQ(probe.line(10000), "ready") << probe.err();
    kill(probe.pid(), c.sig);
    EXPECT_EQ(probe.wait(2000), c.status);
  }
}

// Without a session bus, libdbus would run dbus-launch to find one: where there is
// no dbus-launch the bus is hidden at once, without a fork and a failed exec before the
// first frame; where there is one, it is left to find the bus.
TEST(SdlOutside, NoSessionBusIsHiddenOnlyWhereNoDbusLaunchCouldFindOne) {
  if (!HV_DBUS) GTEST_SKIP() << "built without the D-Bus probe";
  if (access("/usr/bin/dbus-launch", X_OK) == 0) GTEST_SKIP() << "/usr/bin/dbus-launch is installed";
  const TestDir dir;
  const std::string with = dir.file("with"), without = dir.file("without");
  mkdir(with.c_str(), 0755);
  mkdir(without.c_str(), 0755);
  {
    std::ofstream(with + "/dbus-launch") << "#!/bin/sh\nexit 1\n";
  }
  chmod((with + "/dbus-launch").c_str(), 0755);
  struct Case {
    std::string path;
    const char* want;  // the session bus's address afterwards
  };
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const Case& c : {Case{without, "disabled:"}, Case{without + ":" + with, nullptr}}) {
    SCOPED_TRACE(c.path);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);  // no bus socket in it
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.file("no_bus")).c_str(), 1);
    setenv("PATH", c.path.c_str(), 1);
    hide_silent_buses("Horavant");
    setenv("PATH", saved_path.c_str(), 1);
    const char* got = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    }
  }
}

// libX11 keeps a compiled Compose table only for an ordinary user and only where asked;
// whatever the user chose stays as it is.
TEST(SdlOutside, TheComposeTableIsKeptAmongTheUsersCachesUnlessTheUserChose) {
  struct Case {
    const char* what;
    uid_t uid, euid;
    std::map<std::string, std::string> env;
    bool own_compose_cache;  // ~/.compose-cache is there
    const char* want;
  };
  const Case cases[] = {
      {"a user", 1000, 1000, {{"HOME", "/home/u"}}, false, "/home/u/.cache/horavant/compose"},
      {"a cache home", 1000, 1000, {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}}, false, "/c/horavant/compose"},
      {"a relative cache home", 1000, 1000, {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "c"}}, false,
       "/home/u/.cache/horavant/compose"},
      {"an empty cache home", 1000, 1000, {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", ""}}, false,
       "/home/u/.cache/horavant/compose"},
      {"the user's own folder", 1000, 1000, {{"HOME", "/home/u"}, {"XCOMPOSECACHE", "/x"}}, false, ""},
      {"libX11's folder in the home", 1000, 1000, {{"HOME", "/home/u"}}, true, ""},
      {"root", 0, 0, {{"HOME", "/root"}}, false, ""},
      {"set-id", 1000, 0, {{"HOME", "/home/u"}}, false, ""},
      {"no home", 1000, 1000, {}, false, ""},
      {"a relative home", 1000, 1000, {{"HOME", "u"}}, false, ""},
      {"an = in the path", 1000, 1000, {{"HOME", "/home/a=b"}}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto env = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const auto is_folder = [&](const std::string& path) { return c.own_compose_cache && path == "/home/u/.compose-cache"; };
    EXPECT_EQ(compose_cache_folder(c.uid, c.euid, 1000, 1000, env, is_folder, "horavant"), c.want);
  }
  // The folder is named by the program, and a program without a name keeps none.
  const auto home = [](const char* name) -> const char* { return std::string(name) == "HOME" ? "/home/u" : nullptr; };
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(compose_cache_folder(1000, 1000, 1000, 1000, home, none, "uhr"), "/home/u/.cache/uhr/compose");
  EXPECT_EQ(compose_cache_folder(1000, 1000, 1000, 1000, home, none, ""), "");
}

}  // namespace
}  // namespace hv::test
