// Making folders on POSIX, as `mkdir -p` does, in one place for the
// interpreter's mkdir, the settings' first save and the desktop launcher.
#pragma once

#include <string>

namespace posix_folders {

// Makes each missing folder above `path` and, with `itself`, `path` too.
// Returns 0, or the errno of the first folder that could not be made, whose
// path is then in `failed`; folders below it are not tried, since they
// cannot be made either.
int MakeFolders(const std::string& path, bool itself, std::string& failed);

}  // namespace posix_folders
