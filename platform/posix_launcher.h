// The desktop launcher that `pixshrink --desktop-launcher` writes: the
// shipped shortcut, pointed at the running program and its icon, since a
// package's program is not in the user's install folder.
#pragma once

#include <string>

namespace posix_launcher {

// The first line of every launcher that --desktop-launcher writes, by which
// --desktop-launcher --remove knows its own from a file of the user's.
constexpr const char* kLauncherMark = "# Written by pixshrink --desktop-launcher.";

// The names of the package's file-manager scripts (the usual copies, and
// copies to send), and the folder, below the package's prefix, that every
// link made by --desktop-launcher points into.
constexpr const char* kScriptNames[] = {"Resize with Pixshrink",
                                        "Resize with Pixshrink for sharing"};
constexpr const char* kScriptFolder = "/share/pixshrink/";

// Where --desktop-launcher puts things for the current user.
struct LauncherPlaces {
  std::string launcher;          // the desktop entry
  std::string nautilus_scripts;  // folders that get a link to the script
  std::string caja_scripts;
};
LauncherPlaces CurrentLauncherPlaces();

// Whether `text` (a file's first bytes) is a launcher written by --desktop-launcher.
bool IsOurLauncher(const std::string& text);

// Whether a link named `name` pointing at `target` is one that
// --desktop-launcher made.
bool IsOurScriptLink(const std::string& target, const std::string& name);

// One word of a desktop entry's Exec line: quoted and escaped as freedesktop's
// desktop entry format asks ("%" as "%%"), then escaped for the key file.
std::string ExecWord(const std::string& word);

// `shortcut` (a desktop entry) with its Exec line starting `program` with
// the dropped names, marked as started from the desktop, and its icon `icon`.
std::string LauncherEntry(const std::string& shortcut, const std::string& program,
                          const std::string& icon);

}  // namespace posix_launcher
