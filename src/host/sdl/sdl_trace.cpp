#include "host/sdl/sdl_trace.hpp"

#include <cstdlib>

namespace hv {

HostTrace::HostTrace() {
  const char* path = std::getenv("HORAVANT_TRACE");
  if (path == nullptr || *path == '\0') return;
  file_ = std::fopen(path, "a");
  // Line buffered: a reader sees each line as it happens, and a killed program loses
  // nothing. At a few lines a second the write per line costs nothing measurable.
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOLBF, 4096);
}

HostTrace::~HostTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void HostTrace::present(std::int64_t ns) {
  if (file_ != nullptr) std::fprintf(file_, "present %lld\n", static_cast<long long>(ns));
}

void HostTrace::tone_on(std::int64_t ns, double hz) {
  if (file_ != nullptr) std::fprintf(file_, "tone-on %lld %.3f\n", static_cast<long long>(ns), hz);
}

void HostTrace::tone_off(std::int64_t ns) {
  if (file_ != nullptr) std::fprintf(file_, "tone-off %lld\n", static_cast<long long>(ns));
}

}  // namespace hv
