// Where Pixshrink is installed and what ships there, spelt once: the
// resizer finds its tools and preferences here, the installer copies into
// it, the POSIX binding maps it to a real folder, and CMakeLists.txt reads
// the shortcut's names from here (so each stays on one line of its own).
// Fixed Windows paths, as the programs name them on every system.
#pragma once

#include <string>

// The install folder by its short name, ending in "\" so that a file name
// follows directly; and by the long name the installer creates it under.
constexpr char InstallDir[] = "C:\\PROGRA~1\\PIXSHR~1\\";
constexpr char InstallDirLongName[] = "C:\\Program files\\Pixshrink\\";

constexpr char PreferencesFileName[] = "pixshrink_preferences.txt";
constexpr char PreferencesFile[] = "C:\\PROGRA~1\\PIXSHR~1\\pixshrink_preferences.txt";

// Whether `whole` is `head` followed by `tail`.
constexpr bool IsJoined(const char* whole, const char* head, const char* tail) {
  while (*head != '\0') {
    if (*whole++ != *head++) return false;
  }
  while (*tail != '\0') {
    if (*whole++ != *tail++) return false;
  }
  return *whole == '\0';
}
static_assert(IsJoined(PreferencesFile, InstallDir, PreferencesFileName),
              "the preferences file lies in the install folder");

// The files that ship in the install folder.
constexpr char ResizerFileName[] = "Pixshrink.exe";
constexpr char ConvertFileName[] = "convert.exe";
constexpr char MogrifyFileName[] = "mogrify.exe";
constexpr char ShortcutFileName[] = "Shortcut to Pixshrink.exe.lnk";

// The shortcut's name on the desktop.
constexpr char DesktopShortcutName[] = "Pixshrink.exe.lnk";

// One of the folders above as a command names it: without its closing "\".
inline std::string FolderWord(const char* folder) {
  const std::string text(folder);
  return text.substr(0, text.size() - 1);
}
