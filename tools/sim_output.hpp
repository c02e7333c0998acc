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
// Returns the path the file will have (the linked one). Throws WriteError.
std::string check_target(const std::string& path);

// A file written as a temporary file beside its target and renamed over the target
// only when complete. Until then, and on any failure, the target stays as it was.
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
  std::string target_, temp_;
  std::FILE* f_ = nullptr;
  int slot_ = -1;
};

// Removes the temporary files when the tool is interrupted (SIGINT, SIGTERM, SIGHUP).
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
