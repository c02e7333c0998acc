#include "host/posix/process_limits.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace hv {

namespace {

// Whether the process could open that many descriptors more; false only when the
// limit (or the system's) is reached.
bool descriptors_to_spare(int wanted, int& error) {
  int fds[4] = {-1, -1, -1, -1};
  error = 0;
  for (int i = 0; i < wanted && i < 4; ++i) {
    if ((fds[i] = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
      error = errno;
      break;
    }
  }
  for (const int fd : fds) {
    if (fd >= 0) close(fd);
  }
  return error != EMFILE && error != ENFILE;
}

}  // namespace

// The process itself short of what a display needs, which SDL reports as a display it
// could not open (after trying the others, each with lines of its own): the reason to
// give instead, or empty. Before SDL starts, only what no connection could do without;
// after a failure, what the libraries need beside it. Short of memory (after a failure
// only: a start that fits stays as it was), the program's own line says so.
std::string lacking_for_display(bool failed) {
  if (failed) {
    constexpr std::size_t room = 8u << 20;  // libraries and buffers a window needs at least
    void* p = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED && errno == ENOMEM) throw std::bad_alloc();
    if (p != MAP_FAILED) munmap(p, room);
  }
  int error = 0;
  if (descriptors_to_spare(failed ? 4 : 2, error)) return "";
  if (error == ENFILE) return "the system is out of file descriptors";
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return "the process is out of file descriptors: at most " + std::to_string(limit.rlim_cur) +
         " may be open (ulimit -n)";
}

}  // namespace hv
