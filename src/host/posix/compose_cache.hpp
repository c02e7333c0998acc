// As SDL's video starts on X11, libX11 reads the locale's whole Compose table (some
// thousands of lines, the dead keys among them) before the first frame can be shown.
// For an ordinary user it keeps a compiled copy where XCOMPOSECACHE names a folder,
// and maps that at the next start instead: the folder is one among the user's caches.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace hv {

using EnvLookup = std::function<const char*(const char*)>;

// The folder to name, or empty where the user chose one already (XCOMPOSECACHE, or
// libX11's own ~/.compose-cache), where libX11 keeps no copy (root, a set-id process),
// or where there is no home.
// The folder is the program's own, named after its command.
std::string compose_cache_folder(uid_t uid, uid_t euid, gid_t gid, gid_t egid, const EnvLookup& env,
                                 const std::function<bool(const std::string&)>& is_folder,
                                 const std::string& program);

// libX11 maps its copy as it stands and crashes on one that is damaged, and it never
// writes again over one that is cut short. So the program keeps a record beside the
// folder of each copy it saw whole (size and checksum), and removes any other copy
// before libX11 can look, which then compiles the table again.

// Before SDL's video starts: makes the folder (the user's only), removes the copies
// not in the record, and names the folder.
void keep_compose_table_compiled(const std::string& program);

// Once the video has started (libX11 has read or written its copy): records the copies
// that are whole and removes the others.
void compose_table_ready();

}  // namespace hv
