// The horavant-sim tool as its users run it: a real process, a script, PNGs, tones.
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "sim_fixture.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

namespace fs = std::filesystem;

// What one run left behind: the exit code, and the text it wrote to standard error. The code stays
// -1 when there was no normal exit, which matches no code a test expects.
struct Result {
  int exit_code = -1;
  std::string err;
};

// Gives a test its own folder, writes the script there and runs the tool from it through the
// shell, so relative names in scripts and arguments mean files of that folder. Two files are
// reused within a test: script.hvs by each script() and err.txt by each run().
class SimToolTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return test_dir_.file(name); }
  // A second call overwrites the first script, so earlier paths then name the new text. The stream
  // is a temporary that closes at the end of its statement, so the text is in the file before the
  // path is returned.
  std::string script(const std::string& text) {
    const std::string path = file("script.hvs");
    std::ofstream(path) << text;
    return path;
  }
  // Runs the tool in the test's folder.
  Result run(const std::string& args) {
    Result r;
    // The arguments reach the shell as they are, so callers can quote values, redirect standard
    // output or input, and even put further commands in them. The closing 2> belongs to the last
    // command of the line.
    const std::string cmd = "cd '" + dir_.string() + "' && " + HV_SIM + " " + args + " 2>" + file("err.txt");
    const int status = std::system(cmd.c_str());
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    std::ifstream in(file("err.txt"));
    // With '\0' as the delimiter getline takes all lines in one go, up to a zero byte if there is
    // one.
    std::getline(in, r.err, '\0');
    return r;
  }

  TestDir test_dir_;
  // Initialised from test_dir_, so it has to be declared after it: members are set up in the order
  // of their declaration.
  const fs::path& dir_ = test_dir_.path();
};

TEST_F(SimToolTest, ScriptErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  // In each text the leading number is a time in seconds; the number between the colons of the
  // expected message is the line.
  for (const Case c : {Case{"1 key a\n2 kez b\n", ":2: unknown command 'kez'"},
                       Case{"x key a\n", ":1: 'x' is not a time"},
                       Case{"# fine\n\n3 key Foo\n", ":3: unknown key 'Foo'"},
                       Case{"1 mouse 1 2 middle\n", ":1: buttons must be"},
                       Case{"1 mouse 1\n", ":1: mouse takes X Y BUTTONS"},
                       Case{"1 shot\n", ":1: shot takes one file name"},
                       Case{"1 end now\n", ":1: end takes nothing"},
                       Case{"-1 key a\n", ":1: '-1' is not a time"}}) {
    const std::string path = script(c.text);
    const Result r = run(path);
    EXPECT_EQ(r.exit_code, 2) << c.text;
    // The path and the rest must stand together, as in "script.hvs:2: unknown command". Only this
    // part is looked for, so the message may go on after it.
    EXPECT_NE(r.err.find(path + c.says), std::string::npos) << r.err;
  }
}

TEST_F(SimToolTest, BadCommandLinesExitWithTwo) {
  EXPECT_EQ(run(file("missing.hvs")).exit_code, 2);
  const std::string path = script("1 end\n");
  // In order: a month 13, a 29 February in a year that is not a leap year, an unknown option, no
  // arguments at all, and two scripts.
  for (const std::string& args : {"--start 2000-13-01 " + path, "--start \"2001-02-29 10:00:00\" " + path,
                                 "--bogus " + path, std::string(), path + " " + path}) {
    EXPECT_EQ(run(args).exit_code, 2) << args;
  }
  // The counterpart: 2000 is a leap year, so the same script passes. That shows the refusals above
  // came from the arguments and not from the script.
  EXPECT_EQ(run("--start \"2000-02-29 23:59:59\" " + path).exit_code, 0);
}

// Reads a text file whole, line ends included, but stops at a zero byte. A file that cannot be
// opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

// Reads an RGB PNG into rows of bytes.
std::vector<std::uint8_t> read_rgb(const std::string& path, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> pixels;
  // When the file is missing or is no PNG the result is empty, and w and h keep what the caller
  // had in them.
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return pixels;
  // Has to stand between the two reads: the first fills in the format of the file, this one asks
  // libpng to convert to three bytes a pixel, and PNG_IMAGE_SIZE on the next line counts with it.
  // A picture of 640 x 350 needs 672000 bytes.
  image.format = PNG_FORMAT_RGB;
  pixels.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return pixels;
}

// The screen of an in-process run of the same scenario at the same instant.
Framebuffer screen_at(double t, const std::function<void(SimHost&)>& input, LocalTime start = LocalTime{},
                      const StartOptions& options = StartOptions{}) {
  start_options = options;
  struct Reset {
    ~Reset() { start_options = StartOptions{}; }
  } reset;
  SimHost sim(start);
  input(sim);
  Framebuffer copy;
  sim.action_at(SimHost::ns(t), [&] { copy = machine().fb; });
  sim.end_at(SimHost::ns(t + 0.01));
  try {
    run_program(sim, horavant_program());
  } catch (const SimEnd&) {
  }
  return copy;
}

// The screen as RGB bytes, as a shot holds it.
std::vector<std::uint8_t> rgb_of(const Framebuffer& fb) {
  // Row by row with three bytes a pixel, the layout read_rgb returns, so the two vectors can be
  // compared directly.
  std::vector<std::uint8_t> out;
  for (int y = 0; y < fb.height(); ++y)
    for (int x = 0; x < fb.width(); ++x) {
      // The mask keeps the index within the sixteen colours, 0 to 15.
      const Rgb c = palette()[fb.at(x, y) & 15];
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  return out;
}

// One process takes both shots; each is compared with a separate run inside the test that stops
// just after the instant of the shot. The key at 0.5 s is given to both of those runs, but the one
// for 0.2 s ends at 0.21 s and never gets to it.
TEST_F(SimToolTest, ShotsAreTheScreenPixelForPixel) {
  const std::string title = file("title.png"), panel = file("panel.png");
  const Result r = run(script("0.2 shot " + title + "\n0.5 key a\n12 shot " + panel + "\n13 end\n"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const auto& [path, t] : {std::pair{title, 0.2}, {panel, 12.0}}) {
    const Framebuffer want = screen_at(t, [](SimHost& h) { h.key_at(SimHost::ns(0.5), 'a', 30); });
    int w = 0, h = 0;
    const std::vector<std::uint8_t> got = read_rgb(path, w, h);
    // The sizes are asserted first because the loop below indexes both pictures with them; a
    // smaller or missing PNG would be read past its end.
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 350);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb c = palette()[want.at(x, y)];
        const std::uint8_t* p = &got[static_cast<std::size_t>((y * w + x) * 3)];
        // Counts pixels and not channels: a pixel wrong in all three adds one.
        differ += (p[0] != c.r || p[1] != c.g || p[2] != c.b) ? 1 : 0;
      }
    EXPECT_EQ(differ, 0) << path;
  }
  // The two pictures differ: the curtain and the settings panel came between them.
  int w = 0, h = 0;
  EXPECT_NE(read_rgb(title, w, h), read_rgb(panel, w, h));
}

// The program's start options mean in the tool what they mean in the program; the
// README's recipe for a picture of the clock is the whole of it.
TEST_F(SimToolTest, TheProgramsStartOptionsAndTheShortRecipe) {
  // Turns a list of pointers to members into a StartOptions with just those flags set, so that
  // each row below can show the arguments next to the flags they must mean.
  const auto options = [](std::initializer_list<bool StartOptions::*> flags) {
    StartOptions o;
    for (const auto f : flags) o.*f = true;
    return o;
  };
  struct Case {
    std::string args;
    StartOptions options;
  };
  // The same instant as the --start value in the command below; change the two together.
  const LocalTime start{2026, 5, 1, 10, 10, 0, 0};
  const Case cases[] = {
      {"--clock --date", options({&StartOptions::straight_to_clock, &StartOptions::show_date})},
      {"--clock --digital", options({&StartOptions::straight_to_clock, &StartOptions::show_digital})},
      {"--date --tick --chime", options({&StartOptions::show_date, &StartOptions::tick_on, &StartOptions::chime_on})},
      {"", StartOptions{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string shot = file("c.png");
    // Each case writes c.png again. Without the removal, a run that wrote nothing would be judged
    // by the picture of the case before.
    std::filesystem::remove(shot);
    const Result r = run(c.args + " --start \"2026-05-01 10:10:00\" " + script("2 shot c.png\n"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int w = 0, h = 0;
    const std::vector<std::uint8_t> got = read_rgb(shot, w, h);
    // The clock has a screen of 480 lines, the opening one has 350, so the height alone tells
    // whether --clock took effect.
    EXPECT_EQ(h, c.options.straight_to_clock ? 480 : 350);
    EXPECT_EQ(got, rgb_of(screen_at(2, [](SimHost&) {}, start, c.options)));
    if (c.options.straight_to_clock) {
      // The equality above would also hold if the tool and the program both ignored the options.
      // Against a run without options the picture must therefore differ; this is asked only of the
      // cases that go straight to the clock.
      EXPECT_NE(got, rgb_of(screen_at(2, [](SimHost&) {}, start)));
    }
  }
  // The window's own option is none of the tool's.
  const std::string err = run("--fullscreen " + script("1 end\n")).err;
  // Drops the first line of the output and compares all that is left, so exactly one line may come
  // before the message.
  EXPECT_EQ(err.substr(err.find('\n') + 1), "horavant-sim: unknown option '--fullscreen'\n");
}

// In a zone the clock keeps that zone's time, its switches to and from summer time
// included: the picture is that of a clock started plainly where it shows the same.
TEST_F(SimToolTest, TzKeepsTheZonesTime) {
  struct Case {
    const char* zone;
    const char* start;
    double at;
    LocalTime plain;  // the plain start that shows the same time then
  };
  const Case cases[] = {
      // Spring: 02:00 is skipped; 01:59:50 + 15 s is 03:00:05.
      {"Europe/Berlin", "2026-03-29 01:59:50", 15, {2026, 3, 29, 2, 59, 50, 0}},
      // Autumn: 03:00 summer time is 02:00 again: 01:59:50 + 1 h 15 s is 02:00:05.
      {"Europe/Berlin", "2026-10-25 01:59:50", 3615, {2026, 10, 25, 0, 59, 50, 0}},
      // No summer time at all.
      {"Asia/Tokyo", "2026-07-01 23:59:50", 15, {2026, 7, 1, 23, 59, 50, 0}},
      {"UTC", "2026-06-30 10:10:00", 15, {2026, 6, 30, 10, 10, 0, 0}},
  };
  StartOptions clock_with_time;
  clock_with_time.straight_to_clock = clock_with_time.show_date = clock_with_time.show_digital = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.start);
    char shot_line[64];
    std::snprintf(shot_line, sizeof shot_line, "%g shot z.png\n", c.at);
    const Result r =
        run(std::string("--clock --date --digital --tz ") + c.zone + " --start '" + c.start + "' " + script(shot_line));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int w = 0, h = 0;
    const std::vector<std::uint8_t> got = read_rgb(file("z.png"), w, h);
    EXPECT_EQ(got, rgb_of(screen_at(c.at, [](SimHost&) {}, c.plain, clock_with_time)));
  }
}

// "now" is the system's local time as the run begins.
TEST_F(SimToolTest, StartNowIsTheLocalTimeNow) {
  const auto now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. tm_sec can be 60 in a
    // leap second, which is brought down to 59.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0};
  };
  const StartOptions clock_with_time = [] {
    StartOptions o;
    o.straight_to_clock = o.show_date = o.show_digital = true;
    return o;
  }();
  // A second may turn between the readings; one of the two is the start.
  const LocalTime before = now();
  // The two readings enclose the start of the run. If they are 10:09:59 and 10:10:00, the tool may
  // have taken either, so the picture may match a run from the one or from the other.
  const Result r = run("--clock --date --digital --start now " + script("0.5 shot now.png\n"));
  const LocalTime after = now();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  int w = 0, h = 0;
  const std::vector<std::uint8_t> got = read_rgb(file("now.png"), w, h);
  EXPECT_TRUE(got == rgb_of(screen_at(0.5, [](SimHost&) {}, before, clock_with_time)) ||
              got == rgb_of(screen_at(0.5, [](SimHost&) {}, after, clock_with_time)));
}

TEST_F(SimToolTest, HelpTeachesTheScriptAndVersionNamesTheTool) {
  const std::string out = file("out.txt");
  Result r = run("--help >" + out);
  EXPECT_EQ(r.exit_code, 0);
  const std::string help = slurp(out);
  for (const char* word : {"--clock", "--date", "--digital", "--tick", "--chime", "--start", "now", "--tz", "--tones",
                           "--version", " key ", " mouse ", " clock ", " shot ", " end ", "#", "man horavant-sim"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  r = run("--version >" + out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(slurp(out), "horavant-sim " + version_text().substr(version_text().find(' ') + 1));
  for (const char* option : {"--help", "--version"}) {
    r = run(std::string(option) + " >/dev/full");
    EXPECT_EQ(r.exit_code, 1) << option;
    EXPECT_EQ(r.err, std::string("horavant-sim: cannot write the ") + (option[2] == 'h' ? "help" : "version") +
                         ": No space left on device\n");
  }
}

// Key names in any case, and a script saved with a byte order mark, give the same run.
TEST_F(SimToolTest, KeyNamesInAnyCaseAndAByteOrderMark) {
  // The reference run. The variants below press the same keys at the same times, so their pictures
  // at 15 s must be the same bytes.
  const std::string usual = "0.5 key a\n12 key F1\n12.5 key Right\n13 key Enter\n13.5 key Esc\n14 key CtrlBreak\n"
                            "15 shot s.png\n";
  ASSERT_EQ(run(script(usual)).exit_code, 0);
  int w = 0, h = 0;
  const std::vector<std::uint8_t> want = read_rgb(file("s.png"), w, h);
  // An empty reference would equal the empty result of any run that wrote no picture, so it is
  // ruled out first.
  ASSERT_FALSE(want.empty());
  // Three spellings of one script: the names in other cases, the mark EF BB BF in front, and that
  // mark together with CR LF line ends.
  for (const std::string& text :
       {std::string("0.5 key a\n12 key f1\n12.5 key RIGHT\n13 key enter\n13.5 key eSC\n14 key ctrlbreak\n15 shot s.png\n"),
        "\xef\xbb\xbf" + usual, "\xef\xbb\xbf" + std::string("0.5 key a\r\n12 key F1\r\n12.5 key Right\r\n13 key Enter\r\n"
                                           "13.5 key Esc\r\n14 key CtrlBreak\r\n15 shot s.png\r\n")}) {
    // The shot has one name in all runs; an old one left here would hide a run that made none.
    std::filesystem::remove(file("s.png"));
    const Result r = run(script(text));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_rgb(file("s.png"), w, h), want) << text;
  }
  // A single character keeps its case: A is the shifted key.
  ASSERT_EQ(run(script("0.5 key A\n12 shot s.png\n")).exit_code, 0);
}

TEST_F(SimToolTest, ClockCommandSetsTheWallClock) {
  // The clock from 10:09; an hour forward at 30 s, 90 s back at 50 s.
  const auto keys = [](SimHost& h) {
    // The same three keys at the same times as the first lines of the script below: a, F1 and
    // Enter. The runs in this process must get exactly what the tool gets.
    h.key_at(SimHost::ns(0.5), 'a', 30);
    h.key_at(SimHost::ns(12), 0, 59);
    h.key_at(SimHost::ns(12.5), 13, 28);
  };
  const std::string forward = file("forward.png"), back = file("back.png");
  // By the wall clock: at 40 s it is 10:09:40 and an hour more, 11:09:40. At 60 s it is 10:10:00
  // with 3600 - 90 s added, 11:08:30.
  const Result r = run("--start \"2024-05-17 10:09:00\" " +
                       script("0.5 key a\n12 key F1\n12.5 key Enter\n30 clock +3600\n40 shot " + forward +
                              "\n50 clock -90\n60 shot " + back + "\n"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const LocalTime start{2024, 5, 17, 10, 9, 0, 0};
  for (const auto& [path, t] : {std::pair{forward, 40.0}, {back, 60.0}}) {
    // Both jumps are given for either picture. The run for 40 s is over before 50 s, so the step
    // back has no part in it.
    const Framebuffer jumped = screen_at(
        t,
        [&](SimHost& h) {
          keys(h);
          h.clock_jump_at(SimHost::ns(30), 3600);
          h.clock_jump_at(SimHost::ns(50), -90);
        },
        start);
    // The same run without the jumps. The shot must differ from it, or a clock command that did
    // nothing in both runs would pass.
    const Framebuffer steady = screen_at(t, keys, start);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> got = read_rgb(path, w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(got, rgb_of(jumped)) << path;
    EXPECT_NE(got, rgb_of(steady)) << path;
  }
}

// Set an hour on at noon, the clock erases the old hour hand at 12 o'clock, where the
// new minute hand stands: the minute hand still shows whole.
TEST_F(SimToolTest, ClockSetAnHourOnAtNoonKeepsTheMinuteHandWhole) {
  const std::string shot = file("cut.png");
  // Noon comes at 20 s. At 30 s the clock stands at 12:00:10 and is set to 13:00:10, so the shot
  // at 40 s shows 13:00:20, with the minute hand still upright.
  const Result r = run("--start \"2025-05-05 11:59:40\" " +
                       script("0.5 key a\n12 key F1\n12.5 key Enter\n30 clock +3600\n40 shot " + shot + "\n"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The hand is drawn alone on a screen in this process, to serve as a mask: its pixels tell where
  // to look in the shot. The tool ran as a process of its own, so nothing drawn here can reach its
  // picture.
  SimHost scratch;
  attach_host(scratch);
  set_screen_mode(18);
  fore_colour = 15;
  // Arcs of one degree, 90 to 91, at each radius from 1 to 165 round the same centre fill the
  // shape of the upright hand.
  for (int radius = 1; radius <= 165; ++radius) draw_arc(300, 239, static_cast<std::int16_t>(radius), 90, 91);
  int w = 0, h = 0;
  const std::vector<std::uint8_t> got = read_rgb(shot, w, h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  // In the shot the hand must have colour 7. The mask uses 15 merely to stand out from its empty
  // screen, so the two colours need not agree.
  const Rgb grey = palette()[7];
  int hand = 0, missing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (machine().fb.at(x, y) != 15) continue;
      ++hand;
      const std::uint8_t* p = &got[static_cast<std::size_t>((y * w + x) * 3)];
      missing += (p[0] != grey.r || p[1] != grey.g || p[2] != grey.b) ? 1 : 0;
    }
  // Guards the next check: with an empty mask no pixel could be missing, and the test would pass
  // without having looked at anything.
  EXPECT_GT(hand, 300);
  EXPECT_EQ(missing, 0);
}

// The run starts 20 s before noon, so that the chime falls early in it. The exact number of tones
// is checked, then the first line field by field: start, end and frequency, parted by blanks.
TEST_F(SimToolTest, QuittingEndsWithZeroAndTonesAreWritten) {
  const std::string tones = file("tones.txt");
  // Chime on, start the clock at minute 0, quit after a restart.
  const Result r = run("--start \"2000-01-01 11:59:40\" --tones " + tones + " " +
                       script("0.5 key a\n12 key F1\n12.1 key Right\n12.2 key Right\n12.3 key Down\n12.4 key Enter\n"
                              "13 key F1\n13.1 key Enter\n30 key x\n31 key y\n45 key F1\n45.1 key Up\n45.2 key Enter\n"
                              "45.3 key Up\n60 end\n"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(tones);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Fatal, because the checks below read lines[0].
  ASSERT_EQ(lines.size(), 34u);
  double start = 0, end = 0, hz = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf %lf %lf", &start, &end, &hz), 3);
  // The full hour comes at 20 s; the first tone is expected about 0.7 s after it.
  EXPECT_NEAR(start, 20.7, 0.2);
  // The frequency is compared as text, so its two decimals are checked as well as its value.
  EXPECT_EQ(lines[0].substr(lines[0].rfind(' ') + 1), "180.02");
  // The point stands five places before the first blank: in "20.7000 " it is at 2 and the blank at
  // 7.
  EXPECT_EQ(lines[0].find('.'), lines[0].find(' ') - 5);  // four decimals
}

// The text with each {S} replaced by the script's path.
std::string with_script(std::string text, const std::string& path) {
  // The search starts from the beginning after each replacement, so the path must not hold {S}
  // itself; the loop would then never end.
  for (std::size_t at; (at = text.find("{S}")) != std::string::npos;) text.replace(at, 3, path);
  return text;
}


// The names in a folder, so that no leftover temporary file goes unseen.
std::set<std::string> names_in(const fs::path& dir) {
  // Names only, not those in subfolders. A link is listed under its own name even when its target
  // is missing, and the set makes the order of the folder irrelevant.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Waits until a run writing tones.txt in the folder has begun: its temporary file is
// there. False when none came within a limit generous for a busy machine.
bool tones_run_begun(const fs::path& dir) {
  // The temporary is known by the start of its name, a dot and then the final name; what follows
  // may vary. rfind with position 0 looks at the start of the string only.
  const auto temporary = [](const std::string& name) { return name.rfind(".tones.txt.", 0) == 0; };
  // 30000 rounds with a pause of 1000 microseconds: half a minute at the least before it gives up.
  for (int i = 0; i < 30000; ++i) {
    const std::set<std::string> names = names_in(dir);
    if (std::any_of(names.begin(), names.end(), temporary)) return true;
    ::usleep(1000);
  }
  return false;
}

TEST_F(SimToolTest, BadInputIsRefusedWithItsReason) {
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = file("sock");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  fs::create_directories(dir_ / "folder");

  // {S} is the script holding the case's text; every case exits with 2.
  struct Case {
    std::string text, args, says;
  };
  const std::string zeros_line(4097, 'a');
  const std::string keys =
      "F1 to F12, Enter, Esc, Space, Tab, Backspace, Del, Ins, Home, End, PgUp, PgDn, Up, Down, Left, Right, ae, oe, ue, "
      "CtrlBreak or one character such as a";
  std::string many_cr_lines;
  while (many_cr_lines.size() < 5000) many_cr_lines += "1 key a\r";
  fs::create_symlink("script.hvs", dir_ / "script-link.hvs");
  const Case cases[] = {
      // The script itself.
      {"", "folder", "horavant-sim: folder: cannot read the script: Is a directory\n"},
      {"", "/dev/zero", "horavant-sim: /dev/zero: cannot read the script: not a regular file\n"},
      {"", "fifo", "horavant-sim: fifo: cannot read the script: not a regular file\n"},
      {"", "missing.hvs", "horavant-sim: missing.hvs: cannot read the script: No such file or directory\n"},
      {"", "- < /dev/zero", "horavant-sim: (standard input):1: the line is longer than 4096 bytes\n"},
      {"", "- < folder", "horavant-sim: (standard input): cannot read the script: Is a directory\n"},
      {"1 key a\n2 key b\n" + zeros_line + "\n", "{S}", "{S}:3: the line is longer than 4096 bytes\n"},
      // Times and the calendar.
      {"8640000.001 key a\n", "{S}", "{S}:1: '8640000.001' is beyond 100 days (8640000 s)\n"},
      {"1 key a\n10 end\n", "--start '9999-12-31 23:59:50' {S}", "{S}:2: the run would pass 9999-12-31 23:59:59\n"},
      {"1 key a\n", "--start '9999-12-31 23:59:59' {S}", "{S}:1: the run would pass 9999-12-31 23:59:59\n"},
      {"1 clock +86400\n2 clock -86400\n", "--start '9999-12-31 00:00:00' {S}",
       "{S}:1: the wall clock would leave 1980-01-01 00:00:00 to 9999-12-31 23:59:59\n"},
      {"5 clock +1000\n10 clock -1000\n", "--start '9999-12-31 23:59:00' {S}",
       "{S}:1: the wall clock would leave 1980-01-01 00:00:00 to 9999-12-31 23:59:59\n"},
      {"40 clock -200\n50 end\n", "--start '9999-12-31 23:59:30' {S}",
       "{S}:1: the run would pass 9999-12-31 23:59:59 before this\n"},
      {"1 clock -12\n", "--start '1980-01-01 00:00:10' {S}",
       "{S}:1: the wall clock would leave 1980-01-01 00:00:00 to 9999-12-31 23:59:59\n"},
      // Names and quoting.
      {std::string("1 shot a\0b.png\n", 15), "{S}", "{S}:1: the file name 'a\\x00b.png' holds a control character\n"},
      {"1 shot a\x01" "b.png\n", "{S}", "{S}:1: the file name 'a\\x01b.png' holds a control character\n"},
      {"1 shot a\xc2\x9b" "b.png\n", "{S}", "{S}:1: the file name 'a\\xc2\\x9bb.png' holds a control character\n"},
      {"1 key \x1b[2J\xc2\x9b" "1m\n", "{S}", "{S}:1: unknown key '\\x1b[2J\\xc2\\x9b1m'; the keys are " + keys + "\n"},
      {"1 " + std::string(3000, 'k') + "\n", "{S}", "{S}:1: unknown command '" + std::string(60, 'k') + "'...\n"},
      {"1 key " + std::string(59, 'x') + "\xc3\xa4\xc3\xa4\n", "{S}",
       "{S}:1: unknown key '" + std::string(59, 'x') + "\xc3\xa4'...; the keys are " + keys + "\n"},
      {"1 key Fx\n", "{S}", "{S}:1: unknown key 'Fx'; the keys are " + keys + "\n"},
      // Line ends of CR alone read as one line; a byte order mark is no command.
      {"0.5 key a\r1 key b\r", "{S}", "{S}:1: the line ends are CR alone; the script needs LF or CR LF line ends\n"},
      {"1 key a\r\n2 key b\r3 key c\r\n", "{S}",
       "{S}:2: the line ends are CR alone; the script needs LF or CR LF line ends\n"},
      {many_cr_lines, "{S}", "{S}:1: the line ends are CR alone; the script needs LF or CR LF line ends\n"},
      {"1 key a\n\xef\xbb\xbf" "2 key b\n", "{S}", "{S}:2: '\xef\xbb\xbf" "2' is not a time in seconds\n"},
      // The mouse: outside every screen when read, outside the screen of the moment in the run.
      {"1 mouse 700 500 none\n", "{S}", "{S}:1: mouse position 700 500 is outside the screen (640x350, or 640x480 in the clock)\n"},
      {"1 mouse -5 20 none\n", "{S}", "{S}:1: mouse position -5 20 is outside the screen (640x350, or 640x480 in the clock)\n"},
      {"1 mouse 640 0 none\n", "{S}", "{S}:1: mouse position 640 0 is outside the screen (640x350, or 640x480 in the clock)\n"},
      {"1 mouse 100 400 left\n", "{S}", "{S}:1: mouse position 100 400 is outside the screen (640x350 at 1.00 s)\n"},
      // Shots.
      {"1 shot \"open.png\n", "{S}", "{S}:1: the file name's \" is not closed\n"},
      {"1 shot 'a'b.png\n", "{S}", "{S}:1: a blank must follow the file name's closing '\n"},
      {"1 shot \"\"\n", "{S}", "{S}:1: the file name is empty\n"},
      {"1 end\n2 shot late.png\n", "{S}", "{S}:2: the shot comes after the end of the run (line 1)\n"},
      {"1 end\n1 shot late.png\n", "{S}", "{S}:2: the shot comes after the end of the run (line 1)\n"},
      {"1 shot folder\n", "{S}", "{S}:1: cannot write the shot 'folder': Is a directory\n"},
      {"1 shot /dev/null\n", "{S}", "{S}:1: cannot write the shot '/dev/null': it is a device, not a file\n"},
      {"1 shot fifo\n", "{S}", "{S}:1: cannot write the shot 'fifo': it is a FIFO, not a file\n"},
      {"1 shot sock\n", "{S}", "{S}:1: cannot write the shot 'sock': it is a socket, not a file\n"},
      {"1 shot none/a.png\n", "{S}", "{S}:1: cannot write the shot 'none/a.png': No such file or directory\n"},
      {"1 shot script.hvs/a.png\n", "{S}", "{S}:1: cannot write the shot 'script.hvs/a.png': Not a directory\n"},
      // The tones file.
      {"1 end\n", "--tones folder {S}", "horavant-sim: folder: cannot write the tones: Is a directory\n"},
      {"1 end\n", "--tones /dev/null {S}", "horavant-sim: /dev/null: cannot write the tones: it is a device, not a file\n"},
      {"1 end\n", "--tones none/t.txt {S}", "horavant-sim: none/t.txt: cannot write the tones: No such file or directory\n"},
      // Never over the script or a shot of the run, by whatever name.
      {"1 end\n", "--tones {S} {S}", "horavant-sim: {S}: cannot write the tones: it is the script\n"},
      {"1 end\n", "--tones script-link.hvs script.hvs", "horavant-sim: script-link.hvs: cannot write the tones: it is the script\n"},
      {"1 end\n", "--tones ../" + dir_.filename().string() + "/script.hvs script-link.hvs",
       "horavant-sim: ../" + dir_.filename().string() + "/script.hvs: cannot write the tones: it is the script\n"},
      {"1 shot script.hvs\n", "{S}", "{S}:1: cannot write the shot 'script.hvs': it is the script\n"},
      {"1 key a\n2 shot ./script-link.hvs\n", "{S}",
       "{S}:2: cannot write the shot './script-link.hvs': it is the script\n"},
      {"1 shot a.png\n2 shot b.png\n", "--tones ./b.png {S}",
       "horavant-sim: ./b.png: cannot write the tones: the shot on line 2 writes there too\n"},
      {"1 end\n", "--tones '' {S}", "horavant-sim: --tones needs a file name\n"},
      // The command line.
      {"1 end\n", "--start", "horavant-sim: --start needs a value\n"},
      {"1 end\n", "{S} --tz", "horavant-sim: --tz needs a value\n"},
      {"1 end\n", "--tz Mars/Olympus {S}",
       "horavant-sim: unknown time zone 'Mars/Olympus' (no such zone in /usr/share/zoneinfo)\n"},
      {"1 end\n", "--tz ../../etc/passwd {S}",
       "horavant-sim: unknown time zone '../../etc/passwd' (a zone is a name such as Europe/Berlin or UTC)\n"},
      {"1 end\n", "{S} --tones", "horavant-sim: --tones needs a value\n"},
      {"1 end\n", "--bogus {S}", "horavant-sim: unknown option '--bogus'\n"},
      {"1 end\n", "{S} {S}", "horavant-sim: only one script, please\n"},
      {"1 end\n", "-- {S} {S}", "horavant-sim: only one script, please\n"},
      {"1 end\n", "-- -x.hvs", "horavant-sim: -x.hvs: cannot read the script: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const std::string path = script(c.text);
    const auto fill = [&path](const std::string& text) { return with_script(text, path); };
    const Result r = run(fill(c.args));
    EXPECT_EQ(r.exit_code, 2) << c.args << " | " << c.text.substr(0, 80);
    std::string says = fill(c.says);
    if (says.rfind("horavant-sim: ", 0) != 0) says = "horavant-sim: " + says;
    // The message is the last line (the usage may come before it).
    EXPECT_TRUE(r.err.size() >= says.size() && r.err.compare(r.err.size() - says.size(), says.size(), says) == 0)
        << c.args << "\n got: " << r.err << " want: " << says;
  }
  ::close(sock);
}

TEST_F(SimToolTest, UnreadableScriptIsRefused) {
  // Permission bits do not stop root from reading, so the refusal could not be brought about.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const std::string path = script("1 end\n");
  ::chmod(path.c_str(), 0);
  const Result r = run(path);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "horavant-sim: " + path + ": cannot read the script: Permission denied\n");
}

// First the shape of the value, where the message gives the one form allowed; then values of the
// right shape with a field out of range, where the message names that field.
TEST_F(SimToolTest, StartTakesExactlyOneForm) {
  const std::string path = script("1 end\n");
  // Each value is off in one way: a missing zero, a doubled, leading or trailing blank, a T, a
  // sign, no seconds, a year of five digits, or nothing at all. The single quotes in the command
  // keep the blanks from being lost in the shell.
  for (const char* bad : {"2000-1-01 00:00:00", "2000-01-01 0:00:00", "2000-01-01  00:00:00", "2000-01-01T00:00:00",
                          " 2000-01-01 00:00:00", "2000-01-01 00:00:00 ", "+2000-01-01 00:00:00", "2000-01-01 00:00",
                          "2000-01-01 +0:00:00", "20000-01-01 00:00:00", ""}) {
    const Result r = run(std::string("--start '") + bad + "' " + path);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_EQ(r.err, std::string("horavant-sim: --start must be \"YYYY-MM-DD HH:MM:SS\" or now, not '") + bad + "'\n");
  }
  // Each wrong field named.
  struct Bad {
    const char* value;
    const char* why;
  };
  // The fields are quoted with the digits as typed, so month 00 is not reported as 0. 1979 has the
  // right shape and fields but lies before the clock's range, which has its own message.
  for (const Bad b : {Bad{"1979-12-31 23:59:59", "the clock runs from 1980-01-01 00:00:00 to 9999-12-31 23:59:59"},
                      Bad{"2000-13-01 00:00:00", "there is no month 13"}, Bad{"2000-00-10 00:00:00", "there is no month 00"},
                      Bad{"2001-02-29 00:00:00", "there is no day 29 in 2001-02"},
                      Bad{"2000-04-31 00:00:00", "there is no day 31 in 2000-04"},
                      Bad{"2000-04-00 00:00:00", "there is no day 00 in 2000-04"},
                      Bad{"2000-01-01 24:00:00", "there is no time of day 24:00:00"},
                      Bad{"2000-01-01 00:60:00", "there is no time of day 00:60:00"},
                      Bad{"2000-01-01 00:00:60", "there is no time of day 00:00:60"}}) {
    const Result r = run(std::string("--start '") + b.value + "' " + path);
    EXPECT_EQ(r.exit_code, 2) << b.value;
    EXPECT_EQ(r.err, std::string("horavant-sim: --start '") + b.value + "': " + b.why + "\n");
  }
  // The ends of the range. The script runs for 1 s, so 23:59:58 ends exactly in the last second
  // allowed; a start at 23:59:59 is refused in BadInputIsRefusedWithItsReason.
  for (const char* good : {"1980-01-01 00:00:00", "2000-02-29 23:59:59", "9999-12-31 23:59:58"}) {
    EXPECT_EQ(run(std::string("--start '") + good + "' " + path).exit_code, 0) << good;
  }
}

TEST_F(SimToolTest, LimitsAreExactAndNotTooTight) {
  // A line of 4096 bytes, a script of 16 MiB, the last second of 9999 and a clock set
  // back to the first second of 1980 all pass.
  std::string line(4096, '#');
  // Six characters replace six, so the line stays at 4096 bytes: a command and then a long
  // comment.
  line.replace(0, 6, "0 end ");
  EXPECT_EQ(run(script(line + "\n")).exit_code, 0);
  std::string big;
  // 1024 bytes with its newline, so 16 MiB is exactly 16384 such lines.
  const std::string comment = std::string(1023, '#') + "\n";
  while (big.size() < (16u << 20)) big += comment;
  EXPECT_EQ(run(script(big)).exit_code, 0);
  // The line added is number 16385, the one the message must name.
  const Result over = run(script(big + "1 end\n"));
  EXPECT_EQ(over.exit_code, 2);
  EXPECT_NE(over.err.find(":16385: the script is longer than 16 MiB"), std::string::npos) << over.err;
  // 9.9 s after 23:59:50 is still within the last second of the year; 10 s is refused in
  // BadInputIsRefusedWithItsReason.
  EXPECT_EQ(run("--start '9999-12-31 23:59:50' " + script("9.9 end\n")).exit_code, 0);
  // At 1 s the clock stands at 00:00:11, and 11 s back is the first second of 1980. One second
  // more is refused.
  EXPECT_EQ(run("--start '1980-01-01 00:00:10' " + script("1 clock -11\n2 end\n")).exit_code, 0);
  // At equal times the order of the lines decides: a shot written before the end is taken, one
  // written after it is an error.
  EXPECT_EQ(run(script("1 shot early.png\n1 end\n")).exit_code, 0);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "early.png"));
}

// The state letter of a process, as /proc shows it ('S' while it waits in a read).
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The line reads "pid (name) S ...", and the name may itself hold blanks and brackets. The last
  // closing bracket is therefore the one that ends it, and the state letter stands two places on.
  const std::size_t paren = stat.rfind(')');
  // '?' stands for a process that is gone or a line too short. It differs from 'S', so the caller
  // goes on waiting.
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

TEST_F(SimToolTest, ReadErrorPartWayIsNotAShortScript) {
  // The script comes from a terminal; its far end closes while the tool waits for more,
  // so the read fails with EIO after a first line.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);  // the child must not hold it
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Opens the far end through the master itself, without a path. Both descriptors close on exec,
  // so the tool keeps only the copy made as its standard input.
  const int slave = ::ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) GTEST_SKIP() << "no terminal pair: " << std::strerror(errno);
  const char line[] = "1 key a\n";
  // Less one for the closing zero of the literal, which is no part of the script.
  ASSERT_EQ(::write(master, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
  const std::string err = file("err.txt");
  // Forked here and not started with run(), because the test must close the master while the tool
  // is still waiting.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2 gives copies that stay open across exec. 127 marks a child that never became the tool,
    // so it cannot be taken for the expected 2.
    if (::dup2(slave, 0) < 0 || e < 0 || ::dup2(e, 2) < 0) ::_exit(127);
    ::execl(HV_SIM, HV_SIM, "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until the line is taken and the tool sleeps in its next read.
  int queued = 1;
  // Both conditions are needed: a process that sleeps before it has taken the line would get the
  // hang-up too early, and one that has taken it may not be back in read yet. The wait ends after
  // some 10 s at the latest.
  for (int i = 0; i < 10000 && (queued > 0 || process_state(pid) != 'S'); ++i) {
    if (::ioctl(slave, FIONREAD, &queued) != 0) queued = 0;
    ::usleep(1000);
  }
  ::close(master);
  ::close(slave);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The line that did arrive is a valid script by itself. Exit code 2 shows that the tool did not
  // run it as if the input had ended there.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(slurp(err), "horavant-sim: (standard input): cannot read the script: Input/output error\n");
}

TEST_F(SimToolTest, ShotsTheProgramNeverReachedAreReported) {
  // Programmende at 12.6 s; the shots at 20 s and 30 s never come.
  const Result r = run(script("0.5 key a\n12 key F1\n12.5 key Up\n12.6 key Enter\n20 shot x.png\n30 shot y.png\n"
                              "5 shot z.png\n"));
  // Shots that were not reached are reported, but the run still counts as a success.
  EXPECT_EQ(r.exit_code, 0);
  const std::string path = file("script.hvs");
  EXPECT_EQ(r.err, "horavant-sim: " + path + ":5: no shot 'x.png': the program ended first, at 12.60 s\n" +
                       "horavant-sim: " + path + ":6: no shot 'y.png': the program ended first, at 12.60 s\n");
  EXPECT_TRUE(fs::exists(dir_ / "z.png"));
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

TEST_F(SimToolTest, ShotThroughALinkReplacesTheLinkedFile) {
  std::ofstream(file("linked.png")) << "old";
  fs::create_symlink("linked.png", dir_ / "link.png");
  // The target of this link does not exist; the shot must create gone.png and leave the link in
  // place.
  fs::create_symlink("gone.png", dir_ / "dangling.png");
  ::chmod(file("linked.png").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    // Giving a file away takes root. The new owner differs from the one running the tool, so the
    // check below shows that the owner was carried over to the new file.
    ASSERT_EQ(::chown(file("linked.png").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(run(script("1 shot link.png\n2 shot dangling.png\n")).exit_code, 0);
  struct stat st {};
  ASSERT_EQ(::stat(file("linked.png").c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_EQ(fs::read_symlink(dir_ / "link.png"), "linked.png");
  int w = 0, h = 0;
  // The bytes of a 640 x 350 picture, 672000: the file behind the link holds the shot and no
  // longer "old".
  EXPECT_EQ(read_rgb(file("linked.png"), w, h).size(), 640u * 350 * 3);
  EXPECT_EQ(fs::status(dir_ / "linked.png").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.png"));
  EXPECT_EQ(read_rgb(file("gone.png"), w, h).size(), 640u * 350 * 3);
  // The full list of names, so a temporary file left behind would show.
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"dangling.png", "err.txt", "gone.png", "link.png", "linked.png",
                                                   "script.hvs"}));
}

// A shot's file name in quotes may hold blanks, a # and the other quote; the quotes
// are no part of it. Elsewhere a quote is what it was: a key, a letter of a name.
TEST_F(SimToolTest, AShotNameInQuotesMayHoldBlanks) {
  struct Case {
    std::string line, file;
  };
  const Case cases[] = {
      {"1 shot \"my shot.png\"", "my shot.png"},
      {"1 shot 'it\"s # here.png' # a comment", "it\"s # here.png"},
      {"1 shot \"  two  blanks  .png\"", "  two  blanks  .png"},
      {"1 shot a\"b.png", "a\"b.png"},
  };
  for (const Case& c : cases) {
    const Result r = run(script("0.5 key \"\n0.6 key '\n" + c.line + "\n"));
    EXPECT_EQ(r.exit_code, 0) << c.line << ": " << r.err;
    int w = 0, h = 0;
    EXPECT_EQ(read_rgb(file(c.file), w, h).size(), 640u * 350 * 3) << c.line;
  }
}

// A name of a descriptor the tool was given (-, /dev/stdout, /dev/fd/N) is a stream:
// written where it stands, after what the descriptor already wrote, and never
// replaced by a new file, which would leave the shell writing into one nobody sees.
TEST_F(SimToolTest, AStreamItWasGivenIsWrittenInPlaceNeverReplaced) {
  const std::string sim = HV_SIM;
  // Two ticks by 31 s, then a shot.
  const std::string ticks = "1 key a\n2 shot {SHOT}\n31 end\n";
  const auto script_for = [&](const std::string& shot) {
    std::string text = ticks;
    text.replace(text.find("{SHOT}"), 6, shot);
    return script(text);
  };
  ASSERT_EQ(run("--clock --tick --tones plain.txt " + script_for("plain.png")).exit_code, 0);
  std::string tones;
  std::getline(std::ifstream(file("plain.txt")), tones, '\0');
  ASSERT_EQ(std::count(tones.begin(), tones.end(), '\n'), 2) << tones;
  const auto whole = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string png = whole(file("plain.png"));
  ASSERT_GT(png.size(), 100u);

  struct Case {
    std::string shot, command;  // {SIM} the tool, {S} the script
    int exit_code;
    std::string file, holds;    // what the file holds afterwards, whole
  };
  const Case cases[] = {
      {"a.png", "{ echo before; {SIM} --clock --tick --tones /dev/stdout {S}; echo after; } >> log", 0, "log",
       "old\nbefore\n" + tones + "after\n"},
      {"a.png", "{ echo before; {SIM} --clock --tick --tones - {S}; echo after; } >> log", 0, "log",
       "old\nbefore\n" + tones + "after\n"},
      {"a.png", "{SIM} --clock --tick --tones /dev/fd/3 {S} 3>> log", 0, "log", "old\n" + tones},
      {"a.png", "{SIM} --clock --tick --tones /dev/stdout {S} | cat > log", 0, "log", tones},
      {"/dev/stderr", "{SIM} --clock {S} 2>> log", 0, "log", "old\n" + png},
      {"-", "{SIM} --clock {S} >> log", 0, "log", "old\n" + png},
      {"-", "{SIM} --clock {S} | cat > log", 0, "log", png},
      // Refused, with the reason, and the file as it was.
      {"a.png", "{SIM} --tones log {S} >> log 2> err", 2, "err",
       "horavant-sim: log: cannot write the tones: it is open as the standard output; give - or /dev/fd/1 to "
       "write there\n"},
      {"log", "{SIM} {S} 2>> log", 2, "log", "old\n{S}:2: cannot write the shot 'log': it is open as the standard "
       "error output; give - or /dev/fd/2 to write there\n"},
      {"a.png", "{SIM} --tones /dev/fd/9 {S} 2> err", 2, "err",
       "horavant-sim: /dev/fd/9: cannot write the tones: Bad file descriptor\n"},
      {"a.png", "{SIM} --tones /dev/stdin {S} < log 2> err", 2, "err",
       "horavant-sim: /dev/stdin: cannot write the tones: it is open for reading only\n"},
      {"-", "{SIM} --tones /dev/stdout {S} 2> err", 2, "err",
       "horavant-sim: /dev/stdout: cannot write the tones: the shot on line 2 writes there too\n"},
  };
  for (const Case& c : cases) {
    const std::string path = script_for(c.shot);
    std::ofstream(file("log")) << "old\n";
    std::string command = with_script(c.command, path);
    command.replace(command.find("{SIM}"), 5, sim);
    const int status = std::system(("cd '" + dir_.string() + "' && " + command).c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exit_code) << c.command;
    const std::string got = whole(file(c.file));
    const std::string want = with_script(c.holds, "horavant-sim: " + path);
    EXPECT_EQ(got.size(), want.size()) << c.command;
    EXPECT_TRUE(got == want) << c.command << "\n got: " << got.substr(0, 200);
    // No file was made for a stream's name.
    EXPECT_FALSE(fs::exists(dir_ / "-")) << c.command;
  }
}

// A replaced file keeps its permissions, but a picture or a list of tones is never
// made setuid, setgid or sticky.
TEST_F(SimToolTest, AReplacedFileNeverKeepsSetuidSetgidOrSticky) {
  // Modes in octal, before and after the run. The leading digit must go and the other three stay:
  // 04755 becomes 0755, while 0640 is left as it is.
  struct Case {
    mode_t before, after;
  };
  for (const Case c : {Case{04755, 0755}, Case{02750, 0750}, Case{01644, 0644}, Case{06711, 0711}, Case{0640, 0640}}) {
    for (const char* name : {"shot.png", "tones.txt"}) {
      // The mode is printed in decimal: 04755 shows as 2541.
      SCOPED_TRACE(std::string(name) + " " + std::to_string(c.before));
      std::ofstream(file(name)) << "old";
      // Set anew each time, since writing to a file that already exists does not give it a new
      // mode.
      ASSERT_EQ(::chmod(file(name).c_str(), c.before), 0);
      const Result r = run("--tones tones.txt " + script("0.5 key a\n1 shot shot.png\n"));
      ASSERT_EQ(r.exit_code, 0) << r.err;
      struct stat st {};
      ASSERT_EQ(::stat(file(name).c_str(), &st), 0);
      // The mask drops the file type and keeps the twelve permission bits, the three special ones
      // among them.
      EXPECT_EQ(st.st_mode & 07777, c.after);
      // Shows that the file was really replaced; an untouched one could not prove anything about
      // the new mode. Reading a PNG this way stops at its first zero byte, which is enough to tell
      // it from "old".
      EXPECT_NE(slurp(file(name)), "old");
    }
  }
}

// Over the file-size limit a write fails as on a full disk: its message, exit code 2,
// the temporary gone and what stood there as it was; not an end by SIGXFSZ.
TEST_F(SimToolTest, AFileSizeLimitIsAFailedWrite) {
  // The menu keys switch on the options that sound and then start the clock, so that ten minutes
  // give more tones than the limit lets through.
  const std::string every_option =
      "0.5 key a\n12.0 key F1\n12.1 key Right\n12.2 key Enter\n12.5 key F1\n12.6 key Right\n12.7 key Down\n"
      "12.8 key Enter\n13.0 key F1\n13.1 key Right\n13.2 key Right\n13.3 key Enter\n13.5 key F1\n13.6 key Right\n"
      "13.7 key Right\n13.8 key Down\n13.9 key Enter\n15.0 key F1\n15.1 key Enter\n600 end\n";
  struct Case {
    std::string text, args, says;
  };
  const Case cases[] = {
      {"1 shot old.png\n", "{S}", "{S}:1: cannot write the shot 'old.png': File too large\n"},
      {every_option, "--tones tones.txt {S}", "tones.txt: cannot write the tones: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::ofstream(file("old.png")) << "old picture";
    std::ofstream(file("tones.txt")) << "old tones\n";
    const std::string path = script(c.text);
    // Two blocks of 1024 bytes: less than a picture or ten minutes of ticks.
    const Result r = run("--version >/dev/null; ulimit -f 2; exec " HV_SIM " " + with_script(c.args, path));
    // The text given to run() holds three commands. The first uses up the tool's name that run()
    // puts in front, the second sets the limit for the shell, and exec puts the tool in the
    // shell's place with that limit. So the exit code and the messages are those of the last
    // command.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "horavant-sim: " + with_script(c.says, path));
    // Neither a temporary file nor a half-written one may be left; err.txt is from run() itself.
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"err.txt", "old.png", "script.hvs", "tones.txt"}));
    EXPECT_EQ(slurp(file("old.png")), "old picture");
    EXPECT_EQ(slurp(file("tones.txt")), "old tones\n");
  }
}

TEST_F(SimToolTest, StoppedBySignalLeavesTheTonesFileAsItWas) {
  std::ofstream(file("tones.txt")) << "old tones\n";
  // 8640000 s is the longest run allowed, so the tool is still at work when the signal comes.
  const std::string path = script("0.5 key a\n12 key F1\n12.5 key Enter\n8640000 end\n");
  // Every signal that ends a process and can be caught; the core-dumping ones too.
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM,
                        SIGPROF, SIGABRT, SIGRTMIN, SIGRTMAX}) {
    // The tool is a direct child, so waitpid reports how the tool itself ended; with run() there
    // could be a shell in between.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Some of these signals dump core. A core file written into the folder would upset the
      // comparison of names below.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::execl(HV_SIM, HV_SIM, "--tones", "tones.txt", path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The run of 100 days has begun once the temporary file is there.
    EXPECT_TRUE(tones_run_begun(dir_));
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The tool must die of the signal itself and not turn it into an exit code, so that whoever
    // started it can see the cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    // No err.txt in this list, since run() was not used.
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"script.hvs", "tones.txt"})) << sig;
    EXPECT_EQ(slurp(file("tones.txt")), "old tones\n");
  }
}

// A signal ignored by whoever started the tool, as nohup ignores SIGHUP, stays ignored.
TEST_F(SimToolTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const std::string path = script("0.5 key a\n12 key F1\n12.5 key Enter\n8640000 end\n");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A signal set to be ignored stays so across exec, while a handler would be reset. This is how
    // the tool comes to start with SIGHUP ignored.
    std::signal(SIGHUP, SIG_IGN);
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::execl(HV_SIM, HV_SIM, "--tones", "tones.txt", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_TRUE(tones_run_begun(dir_));
  // Both pending at once, SIGHUP would come first (the lower number); ignored, it is
  // dropped as it is sent, and SIGTERM ends the tool.
  ::kill(pid, SIGHUP);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // That SIGTERM is the cause of the end proves SIGHUP was ignored: otherwise the lower number
  // would have been reported.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // There was no tones.txt before this run, so none may be there after it, nor the temporary.
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"script.hvs"}));
}

// The folder of the tones file moved away while the tool runs: the temporary is
// still removed, from the folder as it now stands.
TEST_F(SimToolTest, ATemporaryGoesAlsoFromAFolderMovedMeanwhile) {
  fs::create_directories(dir_ / "out");
  const std::string path = script("0.5 key a\n12 key F1\n12.5 key Enter\n8640000 end\n");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::execl(HV_SIM, HV_SIM, "--tones", "out/tones.txt", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool begun = false;
  for (int i = 0; i < 10000 && !begun; ++i) {
    // The folder is new and empty, so the first name to appear in it is taken for the temporary.
    begun = !names_in(dir_ / "out").empty();
    if (!begun) ::usleep(1000);
  }
  EXPECT_TRUE(begun);
  // The tool was given the relative name out/tones.txt. After the rename that path leads to the
  // new folder made on the next line, and a removal by the old path would miss the temporary.
  fs::rename(dir_ / "out", dir_ / "moved");
  fs::create_directories(dir_ / "out");  // a new folder of the old name
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // The moved folder must be empty, and the new one of the old name must not have received
  // anything either.
  EXPECT_EQ(names_in(dir_ / "moved"), std::set<std::string>{});
  EXPECT_EQ(names_in(dir_ / "out"), std::set<std::string>{});
}

// A file system of four pages, full: every write fails with ENOSPC.
class FullDiskTest : public SimToolTest {
 protected:
  void SetUp() override {
    SimToolTest::SetUp();
    // A skip here keeps the test body from running, but TearDown still runs; mounted_ tells it
    // whether there is anything to unmount.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    disk_ = dir_ / "disk";
    fs::create_directories(disk_);
    if (::mount("hvsim", disk_.c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Set directly after the mount, so that the disk is unmounted even when one of the assertions
    // below fails.
    mounted_ = true;
    // These files have to be written before the filler, while there is still room for them.
    std::ofstream(disk("old.png")) << "old picture";
    std::ofstream(disk("linked.png")) << "linked picture";
    std::ofstream(disk("tones.txt")) << "old tones\n";
    fs::create_symlink("linked.png", disk_ / "link.png");
    // Device 1, 7 is /dev/full on Linux. A node of its own on this disk lets the tests see whether
    // the tool would replace a device by a file.
    ASSERT_EQ(::mknod(disk("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    // Fill the rest.
    std::FILE* f = std::fopen(disk("filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(512, 'x');
    // Flushing each block brings the error of the full disk up at once instead of leaving data in
    // the stream's buffer. The loop ends at the first write or flush that fails.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    // Taken after the filling, so it holds the filler, the link and the device as well.
    before_ = names_in(disk_);
  }
  void TearDown() override {
    // MNT_DETACH takes the disk out of the folder at once, even if something still has it open. It
    // has to happen before the test's folder is removed, which comes later, with the members.
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    SimToolTest::TearDown();
  }
  std::string disk(const std::string& name) const { return (disk_ / name).string(); }
  // Everything on the disk as it was.
  void expect_untouched() {
    EXPECT_EQ(names_in(disk_), before_);
    EXPECT_EQ(slurp(disk("old.png")), "old picture");
    EXPECT_EQ(slurp(disk("linked.png")), "linked picture");
    EXPECT_EQ(slurp(disk("tones.txt")), "old tones\n");
    EXPECT_TRUE(fs::is_symlink(disk_ / "link.png"));
    // lstat looks at the entry itself. It must still be a character device with the same numbers,
    // not a regular file put in its place.
    struct stat st {};
    ASSERT_EQ(::lstat(disk("full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, ::makedev(1, 7));
  }

  fs::path disk_;
  // True once the tmpfs is in place; a skipped test leaves it false.
  bool mounted_ = false;
  // The names on the disk when it was full, against which expect_untouched compares.
  std::set<std::string> before_;
};

TEST_F(FullDiskTest, FailedWritesLeaveEverythingAsItWas) {
  struct Case {
    std::string text, args, says;
  };
  // Chime on and the clock started at the full hour: tones from about 20 s.
  const std::string chime = "0.5 key a\n12 key F1\n12.1 key Right\n12.2 key Right\n12.3 key Down\n12.4 key Enter\n"
                            "13 key F1\n13.1 key Enter\n30 end\n";
  // Has no end line of its own; the case that uses it adds "3623 end", a little over an hour.
  const std::string every_option =
      "0.5 key a\n12.0 key F1\n12.1 key Right\n12.2 key Enter\n12.5 key F1\n12.6 key Right\n12.7 key Down\n"
      "12.8 key Enter\n13.0 key F1\n13.1 key Right\n13.2 key Right\n13.3 key Enter\n13.5 key F1\n13.6 key Right\n"
      "13.7 key Right\n13.8 key Down\n13.9 key Enter\n15.0 key F1\n15.1 key Enter\n";
  const Case cases[] = {
      {"0.5 key a\n1 shot disk/old.png\n", "{S}", "{S}:2: cannot write the shot 'disk/old.png': No space left on device\n"},
      {"1 shot disk/link.png\n", "{S}", "{S}:1: cannot write the shot 'disk/link.png': No space left on device\n"},
      {"1 shot disk/new.png\n", "{S}", "{S}:1: cannot write the shot 'disk/new.png': No space left on device\n"},
      {"1 shot disk/full\n", "{S}", "{S}:1: cannot write the shot 'disk/full': it is a device, not a file\n"},
      {"1 end\n", "--tones disk/full {S}", "horavant-sim: disk/full: cannot write the tones: it is a device, not a file\n"},
      {chime, "--start '2000-01-01 11:59:40' --tones disk/tones.txt {S}",
       "horavant-sim: disk/tones.txt: cannot write the tones: No space left on device\n"},
      // Every option on for an hour: more tones than the stream holds, so the write
      // fails while the program runs.
      {every_option + "3623 end\n", "--tones disk/tones.txt {S}",
       "horavant-sim: disk/tones.txt: cannot write the tones: No space left on device\n"},
  };
  for (const Case& c : cases) {
    const std::string path = script(c.text);
    const auto fill = [&path](const std::string& text) { return with_script(text, path); };
    const Result r = run(fill(c.args));
    EXPECT_EQ(r.exit_code, 2) << c.args;
    std::string says = fill(c.says);
    if (says.rfind("horavant-sim: ", 0) != 0) says = "horavant-sim: " + says;
    // The whole error output is compared, not just its tail as in BadInputIsRefusedWithItsReason,
    // so a second message would fail too.
    EXPECT_EQ(r.err, says) << c.args;
    // Checked after each case, because the cases share one disk: damage by one would otherwise be
    // blamed on a later one.
    expect_untouched();
  }
}

}  // namespace
}  // namespace hv::test
