/*
 * Makes each folder along a path in turn, and a folder that already exists counts as made.
 */
#include "posix_folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace posix_folders {

int MakeFolders(const std::string& path, bool itself, std::string& failed) {
  // Starting at index 1 skips the root's slash: "/a/b" tries "/a", then "/a/b" only with `itself`.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    if (slash == std::string::npos && !itself) return 0;
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      failed = folder;
      return errno;
    }
    if (slash == std::string::npos) return 0;
  }
}

}  // namespace posix_folders
