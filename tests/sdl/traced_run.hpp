// A run of the window program with its host's trace, in a folder of the test's own:
// the display's environment, the sound through the SDL driver named, and
// HORAVANT_TRACE pointing at the trace.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "sdl/process.hpp"
#include "temp_dir.hpp"

namespace hv::test {

struct TracedRun {
  // audio: SDL's driver; nullopt leaves the choice to SDL.
  explicit TracedRun(EnvChanges display, std::optional<std::string> audio = "dummy") : env(std::move(display)) {
    env.emplace_back("SDL_AUDIODRIVER", std::move(audio));
    env.emplace_back("HORAVANT_TRACE", trace);
  }
  std::string file(const std::string& name) const { return dir.file(name); }

  const TestDir dir;
  const std::string trace = dir.file("trace");
  EnvChanges env;
};

}  // namespace hv::test
