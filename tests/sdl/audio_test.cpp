// Sound on the real machine when there is no device: one line of our own, and sound
// again once a device can be had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "sdl/process.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

std::size_t lines_with(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SdlAudio, WithoutADeviceOnlyTheProgramsOwnLine) {
  struct Case {
    std::optional<std::string> driver, device;
  };
  for (const Case& c : {Case{"alsa", "hw:99"}, Case{std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.driver.value_or("SDL's choice"));
    const Finished f = run({HV_SDL_PROBE, "tone"}, {{"SDL_AUDIODRIVER", c.driver},
                                                    {"AUDIODEV", c.device},
                                                    {"PULSE_SERVER", "unix:/nonexistent/pulse"},
                                                    {"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(f.status, 0);
    if (!c.driver && lines_with(f.err, "no audio device") == 0) continue;  // this machine has a sound card
    EXPECT_EQ(lines_with(f.err, "Horavant: no audio device, running silently"), 1u) << f.err;
    EXPECT_EQ(line_count(own_lines(f.err)), 1u) << f.err;
  }
}

// No device at the first tone; a minute later there is one, and the tones sound.
TEST(SdlAudio, ALaterToneTriesAgainAndSaysOnceThatSoundIsBack) {
  // The device's file lies in a folder that is made only later.
  const TestDir temp;
  const std::string dir = temp.file("device");
  const std::string file = dir + "/out.raw";
  Child probe({HV_SDL_PROBE, "ticking"},
              {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}, {"SDL_VIDEODRIVER", "dummy"}});
  ASSERT_EQ(probe.line(10000), "ready") << probe.err();
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  while (lines_with(probe.err(), "no audio device") == 0 && seconds() < 30) probe.line(200);
  ASSERT_EQ(lines_with(probe.err(), "no audio device"), 1u) << probe.err();
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // Not before a minute has passed, and soon after.
  while (lines_with(probe.err(), "sound is back") == 0 && seconds() < 75) probe.line(500);
  const double back_after = seconds();
  EXPECT_EQ(lines_with(probe.err(), "Horavant: audio device found, sound is back"), 1u) << probe.err();
  EXPECT_GT(back_after, 55.0);
  probe.line(3000);
  kill(probe.pid(), SIGTERM);
  EXPECT_EQ(probe.wait(5000), 143);
  EXPECT_EQ(lines_with(probe.err(), "no audio device"), 1u) << probe.err();
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<long long>(in.tellg()), 0) << "nothing was played";
}

}  // namespace
}  // namespace hv::test
