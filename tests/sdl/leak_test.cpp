// The leak checker's suppressions cover the display and sound libraries' own
// allocations only: an object the program gets from SDL and never gives back is
// still found. Meaningful in the sanitizer build only.
#include <gtest/gtest.h>

#include "sdl/x_server.hpp"

namespace hv::test {
namespace {

TEST(SdlLeaks, SuppressionsHideTheLibrariesOwnLeaksButNotOurs) {
  if (!HV_SANITIZE) GTEST_SKIP() << "only the sanitizer build checks for leaks";
  XServer server;
  HV_REQUIRE_X(server);
  const std::string options = "suppressions=" HV_SOURCE_DIR "/scripts/lsan.supp:exitcode=23";
  struct Case {
    const char* program;
    int status;
  };
  // The window program opens a window and is closed; the leak program loses a surface.
  for (const Case c : {Case{"window", 0}, Case{"leak", 23}}) {
    SCOPED_TRACE(c.program);
    EnvChanges env = server.env();
    env.emplace_back("LSAN_OPTIONS", options);
    Child probe({HV_SDL_PROBE, c.program}, env);
    ASSERT_TRUE(probe.line(10000).has_value()) << probe.err();
    if (std::string(c.program) == "window") server.close_window(server.horavant_window());
    EXPECT_EQ(probe.wait(20000), c.status) << probe.err();
    if (c.status == 0) {
      EXPECT_EQ(probe.err().find("LeakSanitizer"), std::string::npos) << probe.err();
    } else {
      EXPECT_NE(probe.err().find("Direct leak of"), std::string::npos) << probe.err();
    }
  }
}

}  // namespace
}  // namespace hv::test
