#include "host/posix/trace.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "seam/quoted.hpp"

namespace hv {

namespace {

// The kernel's own file systems: their "regular" files are windows into the kernel
// (/proc/self/mem is the process's memory), not files that keep lines.
bool kernel_file_system(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return true;
  const long kinds[] = {PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEBUGFS_MAGIC,    TRACEFS_MAGIC,  SECURITYFS_MAGIC,
                        CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC, EFIVARFS_MAGIC, PSTOREFS_MAGIC,
                        SELINUX_MAGIC,    SMACK_MAGIC,     BINFMTFS_MAGIC,   DEVPTS_SUPER_MAGIC};
  return std::find(std::begin(kinds), std::end(kinds), static_cast<long>(fs.f_type)) != std::end(kinds);
}

}  // namespace

HostTrace::HostTrace(const std::string& program_name) : program_name_(program_name) {
  const char* path = std::getenv("HORAVANT_TRACE");
  if (path == nullptr || *path == '\0') return;
  path_ = shown_value(path);
  const auto not_plain = [&] {
    std::fprintf(stderr, "%s: HORAVANT_TRACE %s is not a plain file; no trace\n", program_name.c_str(), path_.c_str());
  };
  const auto cannot = [&](const char* why) {
    std::fprintf(stderr, "%s: HORAVANT_TRACE %s cannot be written (%s); no trace\n", program_name.c_str(),
                 path_.c_str(), why);
  };
  struct stat st {};
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) {
      cannot("it is a symbolic link");
    } else {
      not_plain();
    }
    return;
  }
  // Where others may rename or replace files, the name may stand for any file by the time
  // it is opened (as root, one of root's).
  const std::string name = path;
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  if (stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0) {
    cannot("its folder may be written by anyone");
    return;
  }
  // Without waiting: a FIFO put there meanwhile would hold the program before its window.
  // Nor through a link put there meanwhile.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    cannot(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || kernel_file_system(fd)) {
    ::close(fd);
    not_plain();
    return;
  }
  if (st.st_uid != geteuid()) {
    ::close(fd);
    cannot("it belongs to another user");
    return;
  }
  fcntl(fd, F_SETFL, O_APPEND);
  file_ = fdopen(fd, "a");
  if (file_ == nullptr) {
    ::close(fd);
    return;
  }
  // Line buffered: a reader sees each line as it happens, and a killed program loses
  // nothing. At a few lines a second the write per line costs nothing measurable.
  std::setvbuf(file_, nullptr, _IOLBF, 4096);
  // Past the file-size limit a write fails instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

void HostTrace::line(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
  if (!std::ferror(file_)) return;
  const int why = errno;
  std::fclose(file_);
  file_ = nullptr;
  std::fprintf(stderr, "%s: HORAVANT_TRACE %s cannot be written (%s); the trace ends\n", program_name_.c_str(),
               path_.c_str(), std::strerror(why));
}

HostTrace::~HostTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void HostTrace::present(std::int64_t ns, std::int64_t pixels) {
  line("present %lld %lld\n", static_cast<long long>(ns), static_cast<long long>(pixels));
}

void HostTrace::tone_on(std::int64_t ns, double hz) { line("tone-on %lld %.3f\n", static_cast<long long>(ns), hz); }

void HostTrace::tone_off(std::int64_t ns) { line("tone-off %lld\n", static_cast<long long>(ns)); }

void HostTrace::underruns(std::int64_t ns, int total) {
  line("underruns %lld %d\n", static_cast<long long>(ns), total);
}

}  // namespace hv
