#include "sim_output.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/png.hpp"

namespace hv::sim {

namespace {

[[noreturn]] void fail_with(int error) { throw WriteError{std::strerror(error)}; }

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Refuses what is not a plain file.
void check_kind(mode_t mode) {
  if (S_ISREG(mode)) return;
  if (S_ISDIR(mode)) fail_with(EISDIR);
  if (S_ISCHR(mode) || S_ISBLK(mode)) throw WriteError{"it is a device, not a file"};
  if (S_ISFIFO(mode)) throw WriteError{"it is a FIFO, not a file"};
  if (S_ISSOCK(mode)) throw WriteError{"it is a socket, not a file"};
  throw WriteError{"it is not a file"};
}

struct Target {
  std::string path;
  std::optional<struct stat> now;  // the file there now, if any
  int descriptor = -1;             // or one of the tool's open descriptors, by its name
};

// The number of the tool's own descriptor that a name in /proc/PID/fd (as /dev/stdout
// and /dev/fd/N lead there) stands for, or -1.
int own_descriptor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return -1;
  const std::string number = path.substr(slash + 1);
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
  char* folder = ::realpath(path.substr(0, slash).c_str(), nullptr);
  if (folder == nullptr) return -1;
  const std::string real = folder;
  std::free(folder);
  const std::string pid = std::to_string(::getpid());
  const bool ours = real == "/proc/" + pid + "/fd" ||
                    (real.rfind("/proc/" + pid + "/task/", 0) == 0 && real.size() > 3 &&
                     real.compare(real.size() - 3, 3, "/fd") == 0);
  return ours ? std::stoi(number) : -1;
}

// A descriptor to write into as it stands: open for writing, at its own place.
void check_writable(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) fail_with(errno);
  if ((flags & O_ACCMODE) == O_RDONLY) throw WriteError{"it is open for reading only"};
}

// A file the tool's standard output or error already writes into: renaming a new one
// over it would leave that descriptor writing into a file nobody can see.
void check_not_open_as_output(const struct stat& st) {
  const char* names[] = {nullptr, "the standard output", "the standard error output"};
  for (const int fd : {1, 2}) {
    struct stat open {};
    if (::fstat(fd, &open) == 0 && open.st_dev == st.st_dev && open.st_ino == st.st_ino) {
      throw WriteError{std::string("it is open as ") + names[fd] + "; give - or /dev/fd/" + std::to_string(fd) +
                       " to write there"};
    }
  }
}

// The path with its symbolic links followed; it need not exist.
Target resolve(const std::string& path) {
  if (path == "-") return Target{path, std::nullopt, STDOUT_FILENO};
  std::string p = path;
  for (int hops = 0;; ++hops) {
    if (p.empty() || p.back() == '/') fail_with(p.empty() ? ENOENT : EISDIR);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      const int error = errno;
      if (error != ENOENT) fail_with(error);
      // A descriptor's name that the tool does not hold open.
      if (own_descriptor(p) >= 0) fail_with(EBADF);
      return Target{p, std::nullopt};
    }
    if (!S_ISLNK(st.st_mode)) {
      check_kind(st.st_mode);
      check_not_open_as_output(st);
      return Target{p, st};
    }
    if (const int fd = own_descriptor(p); fd >= 0) return Target{p, std::nullopt, fd};
    if (hops == 40) fail_with(ELOOP);
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = 0;
    while ((n = ::readlink(p.c_str(), link.data(), link.size())) == static_cast<ssize_t>(link.size())) {
      link.resize(link.size() * 2);
    }
    if (n < 0) fail_with(errno);
    const std::string to(link.data(), static_cast<std::size_t>(n));
    p = to.front() == '/' ? to : folder_of(p) + "/" + to;
  }
}

mode_t file_mode_for_new() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Temporary files to remove when a signal ends the tool: each by its name in the
// folder that was opened, which still finds it after the folder was moved.
struct Temporary {
  std::atomic<int> folder{-1};
  std::atomic<const char*> name{nullptr};
};
std::array<Temporary, 4> temporaries{};

// The signals whose default ends the process and that a handler can catch.
// SIGXFSZ is not among them: ignored, a file over the size limit is a failed write.
const int cleanup_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                               SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                               SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : cleanup_signals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

// Holds back the signals that remove temporary files while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = cleanup_set();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

void on_signal(int sig) {
  for (auto& t : temporaries) {
    if (const char* name = t.name.load()) ::unlinkat(t.folder.load(), name, 0);
  }
  // Ends the process as the signal would have, once the handler returns.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// A new file of a free name (its pattern's XXXXXX replaced) in the folder, as mkstemp.
int make_temporary(int folder, std::string& name) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t at = name.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return -1;
    for (std::size_t i = 0; i < 6; ++i) name[at + i] = letters[bytes[i] % (sizeof letters - 1)];
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string check_target(const std::string& path) {
  const Target resolved = resolve(path);
  if (resolved.descriptor >= 0) {
    check_writable(resolved.descriptor);
    return resolved.path;
  }
  const std::string target = resolved.path;
  if (::access(folder_of(target).c_str(), W_OK | X_OK) != 0) fail_with(errno);
  return target;
}

std::string final_name(const std::string& path) {
  const Target resolved = resolve(path);
  if (resolved.descriptor >= 0) return "/dev/fd/" + std::to_string(resolved.descriptor);
  const std::string target = resolved.path;
  char* folder = ::realpath(folder_of(target).c_str(), nullptr);
  if (folder == nullptr) fail_with(errno);
  std::string whole = std::string(folder) + "/" + target.substr(target.rfind('/') + 1);
  std::free(folder);
  return whole;
}

SafeFile::SafeFile(const std::string& path) {
  const Target resolved = resolve(path);
  if (resolved.descriptor >= 0) {
    check_writable(resolved.descriptor);
    const int fd = ::fcntl(resolved.descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || (f_ = ::fdopen(fd, "wb")) == nullptr) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      fail_with(error);
    }
    streaming_ = true;
    return;
  }
  name_ = resolved.path.substr(resolved.path.rfind('/') + 1);
  folder_ = ::open(folder_of(resolved.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) fail_with(errno);
  std::string name = name_;
  if (name.size() > 200) name.resize(200);  // room for the suffix within a name's limit
  temp_ = "." + name + ".XXXXXX";
  // No signal between the file's making and its listing for removal.
  const SignalsHeld held;
  const int fd = make_temporary(folder_, temp_);
  if (fd < 0) {
    const int error = errno;
    temp_.clear();
    discard();
    fail_with(error);
  }
  // The signals are held, so nothing reads the list while it changes.
  for (std::size_t i = 0; i < temporaries.size(); ++i) {
    if (temporaries[i].name.load() != nullptr) continue;
    temporaries[i].folder.store(folder_);
    temporaries[i].name.store(temp_.c_str());
    slot_ = static_cast<int>(i);
    break;
  }
  // The new file gets the permissions of the one it replaces (and its owner where
  // that may be given), or the usual ones.
  if (resolved.now) {
    // Where the owner may not be given, the file becomes ours.
    const int kept = ::fchown(fd, resolved.now->st_uid, resolved.now->st_gid);
    static_cast<void>(kept);
  }
  // Never setuid, setgid or sticky: a picture or a list of tones is no program.
  const mode_t mode = resolved.now ? (resolved.now->st_mode & 0777) : file_mode_for_new();
  if (::fchmod(fd, mode) != 0 || (f_ = ::fdopen(fd, "wb")) == nullptr) {
    const int error = errno;
    ::close(fd);
    discard();
    fail_with(error);
  }
}

SafeFile::~SafeFile() { discard(); }

void SafeFile::discard() {
  if (f_ != nullptr) {
    std::fclose(f_);
    f_ = nullptr;
  }
  // Removed before it leaves the list, so that a signal in between finds it.
  if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  forget();
}

void SafeFile::forget() {
  if (slot_ >= 0) {
    temporaries[static_cast<std::size_t>(slot_)].name.store(nullptr);
    slot_ = -1;
  }
  temp_.clear();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

void SafeFile::fail(int error) {
  discard();
  if (error == 0) error = EIO;
  fail_with(error);
}

void SafeFile::commit() {
  if (streaming_) {
    const int closed = std::fclose(f_);
    f_ = nullptr;
    if (closed != 0) fail(errno);
    return;
  }
  if (std::fflush(f_) != 0 || ::fsync(fileno(f_)) != 0) fail(errno);
  const int closed = std::fclose(f_);
  f_ = nullptr;
  if (closed != 0) fail(errno);
  // What stands at the target now may have changed since the start.
  struct stat st {};
  if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
      !S_ISREG(st.st_mode)) {
    discard();
    check_kind(st.st_mode);
  }
  // Within the folder that was opened, wherever it stands now.
  if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) fail(errno);
  forget();
}

void remove_temporaries_on_signals() {
  // A file over the size limit is then a failed write (EFBIG) with its message.
  std::signal(SIGXFSZ, SIG_IGN);
  const sigset_t set = cleanup_set();
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (sigismember(&set, sig) != 1) continue;
    struct sigaction old {};
    // A signal ignored by whoever started the tool (nohup, a background job) stays so,
    // and a handler already there (a sanitizer's) stays in place.
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_mask = set;
    ::sigaction(sig, &sa, nullptr);
  }
}

void write_shot(const std::string& path, const Framebuffer& fb) {
  SafeFile file(path);
  if (!write_png(file.stream(), fb)) file.fail(errno);
  file.commit();
}

ToneLog::ToneLog(const std::string& path) {
  if (!path.empty()) file_.emplace(path);
}

void ToneLog::add(std::int64_t start_ns, std::int64_t end_ns, double hz) {
  if (!file_) return;
  if (std::fprintf(file_->stream(), "%.4f %.4f %.2f\n", static_cast<double>(start_ns) / 1e9,
                   static_cast<double>(end_ns) / 1e9, hz) < 0) {
    file_->fail(errno);
  }
}

void ToneLog::commit() {
  if (file_) file_->commit();
}

}  // namespace hv::sim
