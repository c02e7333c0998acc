// Sound on the real machine when there is no device: one line of our own, and sound
// again once a device can be had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sdl/process.hpp"
#include "sdl/traced_run.hpp"
#include "sdl/x_server.hpp"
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

// No device at the first tone; by the next try there is one, and the tones sound. The
// session's rule, a try a minute, is tested in virtual time; here the wait between
// tries is made short.
TEST(SdlAudio, ALaterToneTriesAgainAndSaysOnceThatSoundIsBack) {
  constexpr int retry_s = 2;
  // The device's file lies in a folder that is made only later.
  const TestDir temp;
  const std::string dir = temp.file("device");
  const std::string file = dir + "/out.raw";
  Child probe({HV_SDL_PROBE, "ticking", std::to_string(retry_s)},
              {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}, {"SDL_VIDEODRIVER", "dummy"}});
  ASSERT_EQ(probe.line(10000), "ready") << probe.err();
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  while (lines_with(probe.err(), "no audio device") == 0 && seconds() < 30) probe.line(100);
  ASSERT_EQ(lines_with(probe.err(), "no audio device"), 1u) << probe.err();
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // Not before the wait between tries has passed (a loaded machine only tries later).
  while (lines_with(probe.err(), "sound is back") == 0 && seconds() < 60) probe.line(200);
  const double back_after = seconds();
  EXPECT_EQ(lines_with(probe.err(), "Horavant: audio device found, sound is back"), 1u) << probe.err();
  EXPECT_GE(back_after, retry_s);
  // A tone or two more into the file.
  const auto played = [&] {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : 0LL;
  };
  while (played() <= 0 && seconds() < back_after + 30) probe.line(200);
  kill(probe.pid(), SIGTERM);
  EXPECT_EQ(probe.wait(5000), 143);
  EXPECT_EQ(lines_with(probe.err(), "no audio device"), 1u) << probe.err();
  EXPECT_GT(played(), 0) << "nothing was played";
}

// A sound server that takes every connection and never says a word.
class MuteServer {
 public:
  explicit MuteServer(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 64) == 0;
  }
  ~MuteServer() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  MuteServer(const MuteServer&) = delete;
  MuteServer& operator=(const MuteServer&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

std::size_t trace_lines(const std::string& path, const std::string& what) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return lines_with(ss.str(), what);
}

// The sound server hangs: the clock goes on drawing and ticking (silently) while the
// device is being opened, and one line names the server that did not answer. (A suite
// of its own: unlike the other audio tests, it needs an X server.) With PulseAudio
// named and with SDL's choice, each a test of its own, since each waits out the
// opening's bound.
class SdlAudioOnScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(SdlAudioOnScreen, ASoundServerThatNeverAnswersDoesNotStallTheClock) {
  const XServer x;
  HV_REQUIRE_X(x);
  const std::optional<std::string> driver =
      GetParam() == "sdls_choice" ? std::nullopt : std::optional<std::string>(GetParam());
  TracedRun traced(x.env(), driver);
  const std::string& trace = traced.trace;
  const std::string socket_path = traced.file("pulse");
  const MuteServer server(socket_path);
  ASSERT_TRUE(server.ok());
  traced.env.emplace_back("PULSE_SERVER", "unix:" + socket_path);
  // The clock's rhythm, with a tick tone every fifth pass.
  Child probe({HV_SDL_PROBE, "redraw", "tick"}, traced.env);
  ASSERT_EQ(probe.line(10000), "ready") << probe.err();
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  // Before the device would have been given up on, the loop has gone on: the next
  // tick tone five passes after the first. (A loop held by the opening waits a
  // minute.)
  while (trace_lines(trace, "tone-on") < 2 && seconds() < 40) probe.line(200);
  EXPECT_GE(trace_lines(trace, "tone-on"), 2u) << probe.err();
  // The server's address as values from the environment are shown: cut after 60 characters.
  const std::string address = "unix:" + socket_path;
  const std::string said = "Horavant: no audio device, running silently (the PulseAudio server at " +
                           (address.size() > 60 ? address.substr(0, 60) + "..." : address) +
                           " did not answer within 5 s)";
  while (lines_with(probe.err(), "no audio device") == 0 && seconds() < 40) probe.line(200);
  EXPECT_EQ(lines_with(probe.err(), said), 1u) << probe.err();
  // And the clock runs on after it.
  const std::size_t shown = trace_lines(trace, "present");
  while (trace_lines(trace, "present") < shown + 2 && seconds() < 60) probe.line(200);
  EXPECT_GE(trace_lines(trace, "present"), shown + 2);
  kill(probe.pid(), SIGTERM);
  EXPECT_EQ(probe.wait(10000), 143) << probe.err();
  EXPECT_EQ(line_count(own_lines(probe.err())), 1u) << probe.err();
}

INSTANTIATE_TEST_SUITE_P(Drivers, SdlAudioOnScreen, ::testing::Values("pulseaudio", "sdls_choice"),
                         [](const ::testing::TestParamInfo<std::string>& driver) { return driver.param; });

}  // namespace
}  // namespace hv::test
