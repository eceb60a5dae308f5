// The desktop launcher that `pixshrink --desktop-launcher` writes: the
// shipped shortcut, pointed at the running program and its icon, since a
// package's program is not in the user's install folder.
#pragma once

#include <string>

namespace posix_launcher {

// One word of a desktop entry's Exec line: quoted and escaped as freedesktop's
// desktop entry format asks ("%" as "%%"), then escaped for the key file.
std::string ExecWord(const std::string& word);

// `shortcut` (a desktop entry) with its Exec line starting `program` with
// the dropped names, marked as started from the desktop, and its icon `icon`.
std::string LauncherEntry(const std::string& shortcut, const std::string& program,
                          const std::string& icon);

}  // namespace posix_launcher
