// The horavant-sim tool as its users run it: a real process, a script, PNGs, tones.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frame/program.hpp"
#include "sim_fixture.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

struct Result {
  int exit_code = -1;
  std::string err;
};

class SimToolTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string script(const std::string& text) {
    const std::string path = file("script.hvs");
    std::ofstream(path) << text;
    return path;
  }
  Result run(const std::string& args) {
    Result r;
    const std::string cmd = std::string(HV_SIM) + " " + args + " 2>" + file("err.txt");
    const int status = std::system(cmd.c_str());
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    std::ifstream in(file("err.txt"));
    std::getline(in, r.err, '\0');
    return r;
  }

  TestDir dir_;
};

TEST_F(SimToolTest, ScriptErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* says;
  };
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
    EXPECT_NE(r.err.find(path + c.says), std::string::npos) << r.err;
  }
}

TEST_F(SimToolTest, BadCommandLinesExitWithTwo) {
  EXPECT_EQ(run(file("missing.hvs")).exit_code, 2);
  const std::string path = script("1 end\n");
  for (const std::string& args : {"--start 2000-13-01 " + path, "--start \"2001-02-29 10:00:00\" " + path,
                                 "--bogus " + path, std::string(), path + " " + path}) {
    EXPECT_EQ(run(args).exit_code, 2) << args;
  }
  EXPECT_EQ(run("--start \"2000-02-29 23:59:59\" " + path).exit_code, 0);
}

// Reads an RGB PNG into rows of bytes.
std::vector<std::uint8_t> read_rgb(const std::string& path, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> pixels;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return pixels;
  image.format = PNG_FORMAT_RGB;
  pixels.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return pixels;
}

// The screen of an in-process run of the same scenario at the same instant.
Framebuffer screen_at(double t, const std::function<void(SimHost&)>& input) {
  SimHost sim;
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

TEST_F(SimToolTest, ShotsAreTheScreenPixelForPixel) {
  const std::string title = file("title.png"), panel = file("panel.png");
  const Result r = run(script("0.2 shot " + title + "\n0.5 key a\n12 shot " + panel + "\n13 end\n"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const auto& [path, t] : {std::pair{title, 0.2}, {panel, 12.0}}) {
    const Framebuffer want = screen_at(t, [](SimHost& h) { h.key_at(SimHost::ns(0.5), 'a', 30); });
    int w = 0, h = 0;
    const std::vector<std::uint8_t> got = read_rgb(path, w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 350);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb c = palette()[want.at(x, y)];
        const std::uint8_t* p = &got[static_cast<std::size_t>((y * w + x) * 3)];
        differ += (p[0] != c.r || p[1] != c.g || p[2] != c.b) ? 1 : 0;
      }
    EXPECT_EQ(differ, 0) << path;
  }
  // The two pictures differ: the curtain and the settings panel came between them.
  int w = 0, h = 0;
  EXPECT_NE(read_rgb(title, w, h), read_rgb(panel, w, h));
}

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
  ASSERT_EQ(lines.size(), 34u);
  double start = 0, end = 0, hz = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf %lf %lf", &start, &end, &hz), 3);
  EXPECT_NEAR(start, 20.7, 0.2);
  EXPECT_EQ(lines[0].substr(lines[0].rfind(' ') + 1), "180.02");
  EXPECT_EQ(lines[0].find('.'), lines[0].find(' ') - 5);  // four decimals
}

}  // namespace
}  // namespace hv::test
