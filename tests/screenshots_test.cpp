// The README's screenshots are what the program makes now: their scripts, run
// afresh, give the committed pictures pixel for pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>

#include "png_read.hpp"
#include "temp_dir.hpp"

namespace hv::test {
namespace {

namespace fs = std::filesystem;

// Looks only at the folder itself, not at subfolders, and matches the extension exactly, so a file
// ending in .PNG is passed over. A folder that does not exist makes the iterator throw.
std::set<std::string> png_names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ScreenshotsTest, CommittedPicturesAreCurrent) {
  const fs::path committed = fs::path(HV_SOURCE_DIR) / "docs" / "screenshots";
  const TestDir dir;
  const fs::path& fresh = dir.path();
  // The single quotes keep paths with spaces in one piece when the shell splits the command.
  const std::string cmd = std::string("'") + HV_SOURCE_DIR + "/scripts/screenshots.sh' --sim '" + HV_SIM +
                          "' --out '" + fresh.string() + "'";
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code, and WEXITSTATUS means something only
  // after a normal exit, hence the order.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

  const std::string remedy = ": run scripts/screenshots.sh and commit docs/screenshots";
  const std::set<std::string> made = png_names(fresh), kept = png_names(committed);
  // Two empty folders would otherwise agree and pass.
  EXPECT_FALSE(made.empty());
  // Differences are added as non-fatal failures, so one run lists every picture that needs
  // attention.
  for (const std::string& name : kept) {
    if (!made.contains(name)) ADD_FAILURE() << "docs/screenshots/" << name << " is made by no script: remove it or add its script";
  }
  for (const std::string& name : made) {
    const std::string where = "docs/screenshots/" + name;
    if (!kept.contains(name)) {
      ADD_FAILURE() << where << " is missing" << remedy;
      continue;
    }
    const DecodedPng want = read_png((fresh / name).string(), PNG_FORMAT_RGB);
    const DecodedPng got = read_png((committed / name).string(), PNG_FORMAT_RGB);
    // An unreadable fresh picture ends the test, as there is nothing to compare with; an
    // unreadable committed one is just reported below.
    ASSERT_TRUE(want.ok) << name;
    // Equal sizes must be settled first, because the loop below indexes both pixel arrays by the
    // length of one.
    if (!got.ok || got.width != want.width || got.height != want.height) {
      ADD_FAILURE() << where << " is not a " << want.width << " x " << want.height << " picture" << remedy;
      continue;
    }
    std::size_t differ = 0;
    // Steps by three bytes, one RGB pixel, so a pixel counts once however many of its channels
    // differ.
    for (std::size_t i = 0; i < want.pixels.size(); i += 3) {
      if (want.pixels[i] != got.pixels[i] || want.pixels[i + 1] != got.pixels[i + 1] ||
          want.pixels[i + 2] != got.pixels[i + 2]) {
        ++differ;
      }
    }
    EXPECT_EQ(differ, 0u) << where << " differs in " << differ << " pixels from what the program makes now"
                          << remedy;
  }
}

}  // namespace
}  // namespace hv::test
