#include "sim_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim_script.hpp"

namespace hv::sim {

namespace {

[[noreturn]] void cannot_read(int error) { throw ReadError{0, std::string("cannot read the script: ") + std::strerror(error)}; }

// Closes on each way out, throws included; cannot_read has its error number by then, so this close
// cannot change the message.
struct Fd {
  int fd;
  ~Fd() { ::close(fd); }
};

}  // namespace

std::string read_script_fd(int fd) {
  std::string text;
  char chunk[65536];
  int line = 1;
  std::size_t line_bytes = 0;
  bool cr_in_line = false;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      cannot_read(errno);
    }
    if (n == 0) break;
    // Checked as it comes, so that an endless input ends at once.
    for (ssize_t i = 0; i < n; ++i) {
      if (text.size() + static_cast<std::size_t>(i) >= max_script_bytes) {
        throw ReadError{line, "the script is longer than 16 MiB"};
      }
      if (chunk[i] == '\n') {
        ++line;
        line_bytes = 0;
        cr_in_line = false;
      } else if (++line_bytes > max_line_bytes) {
        // A file with bare CR line ends looks like one endless line, so a CR seen earlier in it
        // selects the other message.
        throw ReadError{line, cr_in_line ? cr_line_ends : "the line is longer than 4096 bytes"};
      }
      cr_in_line = cr_in_line || chunk[i] == '\r';
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

std::string read_script(const std::string& path) {
  if (path == "-") return read_script_fd(STDIN_FILENO);
  // Not blocking on a FIFO's open: it is refused below anyway.
  const Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (f.fd < 0) cannot_read(errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) cannot_read(errno);
  if (S_ISDIR(st.st_mode)) cannot_read(EISDIR);
  if (!S_ISREG(st.st_mode)) throw ReadError{0, "cannot read the script: not a regular file"};
  const int flags = ::fcntl(f.fd, F_GETFL);
  // Reads should wait for data as usual once the file is known to be regular.
  if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
  return read_script_fd(f.fd);
}

}  // namespace hv::sim
