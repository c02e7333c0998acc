#include "host/posix/compose_cache.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace hv {

namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

// libX11 takes the folder only if it is the user's and nobody else may write in it.
bool private_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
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
  setenv("XCOMPOSECACHE", folder.c_str(), 0);
}

}  // namespace hv
