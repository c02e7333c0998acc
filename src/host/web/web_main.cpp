// The horavant program in the browser: the same program on the page's host.
#include <emscripten.h>

#include <vector>

#include "frame/program.hpp"
#include "host/web/web_host.hpp"
#include "host/web/web_page.hpp"

namespace {

hv::WebHost* the_host = nullptr;

}  // namespace

// The audio stream's callback: the next n samples.
extern "C" EMSCRIPTEN_KEEPALIVE const float* hv_web_fill(int n) {
  static const std::vector<float> silence(16384, 0.0f);
  if (the_host == nullptr || n > 16384) return silence.data();
  return the_host->fill_audio(n);
}

int main() {
  static hv::WebHost host;
  the_host = &host;
  const int code = hv::run_program(host, hv::horavant_program());
  hv::page_ended(code);
  return code;
}
