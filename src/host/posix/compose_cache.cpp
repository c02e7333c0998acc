#include "host/posix/compose_cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace hv {

namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

// libX11 takes the folder only if it is the user's and nobody else may write in it.
bool private_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// The folder this start named, and the record of the copies seen whole beside it.
std::string named_folder;
std::string record_path() { return named_folder + ".sums"; }

struct Seen {
  std::uint64_t size = 0, sum = 0;
  bool operator==(const Seen&) const = default;
};
using Record = std::map<std::string, Seen>;

// The copies found whole at this start, by the file they were, so that they are not
// read again once the video has started.
struct Checked {
  Seen seen;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
};
std::map<std::string, Checked> checked;

bool same_file(const Checked& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
         c.mtime.tv_nsec == st.st_mtim.tv_nsec && c.seen.size == static_cast<std::uint64_t>(st.st_size);
}

// FNV-1a over 8 bytes at a time: enough to tell a damaged copy from the one that was
// written, at a few hundredths of a millisecond for a table's copy.
std::uint64_t checksum(const unsigned char* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325u;  // FNV's offset basis
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 0x100000001b3u;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3u;
  return h;
}

constexpr std::uint64_t empty_sum = 0xcbf29ce484222325u;  // of no bytes

// The size and sum of a file in the folder, and whether libX11 wrote it to the end:
// its header (magic "XimC", version 4) gives the size the whole file has. A copy of
// another version cannot be told whole.
bool look_at(const std::string& path, Seen& seen, bool& whole, struct stat& st) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  seen.size = static_cast<std::uint64_t>(st.st_size);
  seen.sum = empty_sum;
  whole = false;
  if (st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      close(fd);
      return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(map);
    seen.sum = checksum(bytes, seen.size);
    std::uint32_t version = 0, size = 0;
    if (seen.size >= 28 && std::memcmp(bytes, "XimC", 4) == 0) {
      std::memcpy(&version, bytes + 4, 4);
      std::memcpy(&size, bytes + 24, 4);
      whole = version == 4 && size == seen.size;
    }
    munmap(map, static_cast<std::size_t>(st.st_size));
  }
  close(fd);
  return true;
}

Record read_record() {
  Record record;
  std::FILE* f = std::fopen(record_path().c_str(), "re");
  if (f == nullptr) return record;
  char name[256];
  Seen seen;
  while (std::fscanf(f, "%255s %" SCNu64 " %" SCNx64, name, &seen.size, &seen.sum) == 3) record[name] = seen;
  std::fclose(f);
  return record;
}

void write_record(const Record& record) {
  const std::string temp = record_path() + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "we");
  if (f == nullptr) return;
  for (const auto& [name, seen] : record) std::fprintf(f, "%s %" PRIu64 " %" PRIx64 "\n", name.c_str(), seen.size, seen.sum);
  const bool written = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (std::fclose(f) == 0 && written && rename(temp.c_str(), record_path().c_str()) == 0) return;
  unlink(temp.c_str());
}

// The files of the folder, as libX11 names its copies (no dot files).
template <typename Each>
void each_file(Each each) {
  DIR* dir = opendir(named_folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') each(std::string(e->d_name));
  }
  closedir(dir);
}

// Before libX11 looks: a copy that is not the one seen whole goes, so that libX11,
// which trusts what it maps, compiles the table again instead.
void remove_unseen_copies() {
  const Record record = read_record();
  each_file([&](const std::string& name) {
    const std::string path = named_folder + "/" + name;
    Seen seen;
    bool whole = false;
    struct stat st {};
    const auto known = record.find(name);
    if (known != record.end() && look_at(path, seen, whole, st) && whole && seen == known->second) {
      checked[name] = Checked{seen, st.st_dev, st.st_ino, st.st_mtim};
      return;
    }
    unlink(path.c_str());
  });
}

}  // namespace

std::string compose_cache_folder(uid_t uid, uid_t euid, gid_t gid, gid_t egid, const EnvLookup& env,
                                 const std::function<bool(const std::string&)>& is_folder,
                                 const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return "";
  if (uid == 0 || uid != euid || gid != egid) return "";
  if (set(env("XCOMPOSECACHE"))) return "";
  const char* home = env("HOME");
  if (!set(home) || home[0] != '/') return "";
  if (is_folder(std::string(home) + "/.compose-cache")) return "";
  // The cache home by the desktop's convention: only an absolute one counts.
  const char* cache = env("XDG_CACHE_HOME");
  const std::string base = set(cache) && cache[0] == '/' ? cache : std::string(home) + "/.cache";
  const std::string folder = base + "/" + program + "/compose";
  // libX11 would take what follows an "=" for a name of its own.
  return folder.find('=') == std::string::npos ? folder : "";
}

void keep_compose_table_compiled(const std::string& program) {
  if (!set(std::getenv("DISPLAY"))) return;
  const std::string folder = compose_cache_folder(
      getuid(), geteuid(), getgid(), getegid(), [](const char* name) { return std::getenv(name); },
      [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      },
      program);
  if (folder.empty()) return;
  // The cache home itself as the desktop makes it; the two of ours private.
  const std::string mine = folder.substr(0, folder.rfind('/'));
  const std::string base = mine.substr(0, mine.rfind('/'));
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return;
  if (!private_folder(mine) || !private_folder(folder)) return;
  named_folder = folder;
  remove_unseen_copies();
  setenv("XCOMPOSECACHE", folder.c_str(), 0);
}

void compose_table_ready() {
  if (named_folder.empty()) return;
  const Record before = read_record();
  Record record;
  each_file([&](const std::string& name) {
    const std::string path = named_folder + "/" + name;
    struct stat st {};
    const auto known = checked.find(name);
    if (known != checked.end() && lstat(path.c_str(), &st) == 0 && same_file(known->second, st)) {
      record[name] = known->second.seen;
      return;
    }
    Seen seen;
    bool whole = false;
    if (look_at(path, seen, whole, st) && whole) {
      record[name] = seen;
    } else {
      unlink(path.c_str());  // cut short (a full disk): compiled again at the next start
    }
  });
  if (record != before) write_record(record);
}

}  // namespace hv
