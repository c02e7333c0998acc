// The outside world on a real process: no display, no audio device, signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "sdl/process.hpp"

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

}  // namespace
}  // namespace hv::test
