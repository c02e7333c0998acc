// The files horavant-sim writes: never a half-written file, never a file destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace hv {
class Framebuffer;
}

namespace hv::sim {

// Why a file could not be written, as a short phrase (strerror's where there is one).
struct WriteError {
  std::string reason;
};

// Checks that a file can be written at the path: a symbolic link is followed, and a
// directory, device, FIFO or socket is refused; the folder must take a new file.
// "-" (standard output) and a name of one of the tool's open descriptors (/dev/stdout,
// /dev/fd/N) are streams, written where they stand; a file that standard output or
// error already writes into is refused, since replacing it would lose what they write.
// Returns the path the file will have (the linked one). Throws WriteError.
std::string check_target(const std::string& path);

// The whole path of the file that writing at the path replaces: links followed, its
// folder's real path and its name there, so that two names of one file compare equal
// (/dev/fd/N for a stream). Throws WriteError.
std::string final_name(const std::string& path);

// A file written as a temporary file beside its target and renamed over the target
// only when complete. Until then, and on any failure, the target stays as it was.
// A stream (see check_target) is written in place instead, at its descriptor's offset.
class SafeFile {
 public:
  explicit SafeFile(const std::string& path);  // throws WriteError
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  std::FILE* stream() { return f_; }
  // Flushes, syncs and renames; throws WriteError (the temporary file is then gone).
  void commit();
  // Throws WriteError with the reason of the last failed write on the stream.
  [[noreturn]] void fail(int error);

 private:
  void discard();
  void forget();  // the temporary is gone or renamed: off the list, the folder closed
  int folder_ = -1;  // where the target and its temporary are
  std::string name_, temp_;
  std::FILE* f_ = nullptr;
  int slot_ = -1;
  bool streaming_ = false;
};

// Removes the temporary files when a signal ends the tool (every catchable one that
// ends a process, unless it was ignored at the start), and makes a write over the
// file-size limit a failed write instead of an end by SIGXFSZ.
void remove_temporaries_on_signals();

// The screen as a 16-colour palette PNG, one pixel per screen pixel. Throws WriteError.
void write_shot(const std::string& path, const Framebuffer& fb);

// The tones file: a line per tone, written as each tone ends. Without a path it
// keeps nothing.
class ToneLog {
 public:
  explicit ToneLog(const std::string& path);  // throws WriteError
  void add(std::int64_t start_ns, std::int64_t end_ns, double hz);  // throws WriteError
  void commit();                                                      // throws WriteError

 private:
  std::optional<SafeFile> file_;
};

}  // namespace hv::sim
