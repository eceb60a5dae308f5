#include "posix_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "posix_folders.h"
#include "install_paths.h"
#include "platform.h"
#include "posix_shell.h"

namespace posix_launcher {

namespace {

// The string escapes of a key file, which are undone before anything else.
std::string KeyFileEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string ExecWord(const std::string& word) {
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return KeyFileEscaped(quoted + "\"");
}

std::string LauncherEntry(const std::string& shortcut, const std::string& program,
                          const std::string& icon) {
  std::istringstream lines(shortcut);
  std::string entry = std::string(kLauncherMark) + "\n";
  bool heading_comments = true;
  for (std::string line; std::getline(lines, line);) {
    if (heading_comments && line.rfind('#', 0) == 0) continue;
    heading_comments = false;
    if (line.rfind("Exec=", 0) == 0) {
      line = "Exec=env PIXSHRINK_STARTED_FROM=desktop " + ExecWord(program) + " %F";
    } else if (line.rfind("Icon=", 0) == 0) {
      line = "Icon=" + KeyFileEscaped(icon);
    }
    entry += line + "\n";
  }
  return entry;
}

LauncherPlaces CurrentLauncherPlaces() {
  const posix_shell::HostFolders folders = posix_shell::CurrentHostFolders();
  // The name that the installer's shortcut has there, so either replaces the other.
  const std::string shortcut_name = DesktopShortcutName;
  const std::string launcher = folders.desktop + "/" +
                               shortcut_name.substr(0, shortcut_name.rfind(".lnk")) + ".desktop";
  return {launcher, folders.data_home + "/nautilus/scripts",
          folders.config_home + "/caja/scripts"};
}

bool IsOurLauncher(const std::string& text) {
  const std::string mark = std::string(kLauncherMark) + "\n";
  return text.compare(0, mark.size(), mark) == 0;
}

bool IsOurScriptLink(const std::string& target, const std::string& name) {
  const std::string tail = kScriptFolder + name;
  return target.size() > tail.size() &&
         target.compare(target.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace posix_launcher

namespace platform {

namespace {

std::string ReadWholeFile(const std::string& path, bool& ok) {
  std::ifstream file(path, std::ios::binary);
  ok = file.is_open();
  std::ostringstream text;
  if (ok) text << file.rdbuf();
  return text.str();
}

// Makes `folder` and those above it. Returns why the last one that could not
// be made was not (a read-only disk, say), which is why nothing can be
// written there; "" when none failed.
std::string MakeFolders(const std::string& folder) {
  std::string failed;
  const int error = posix_folders::MakeFolders(folder, true, failed);
  return error == 0 ? "" : std::strerror(error);
}

// A link to `script` in `folder`, replacing an older link of that name but
// never a file of the user's own.
bool LinkScript(const std::string& script, const std::string& folder, const std::string& what) {
  const std::string unmade = MakeFolders(folder);
  const std::string link = folder + script.substr(script.rfind('/'));
  struct stat existing {};
  if (lstat(link.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      std::cout << what << ": " << link << " is a file of yours; left as it is" << std::endl;
      return false;
    }
    unlink(link.c_str());
  }
  if (symlink(script.c_str(), link.c_str()) != 0) {
    const std::string why = unmade.empty() ? std::strerror(errno) : unmade;
    std::cout << what << ": " << link << " not made (" << why << ")" << std::endl;
    return false;
  }
  std::cout << what << ": " << link << std::endl;
  return true;
}

}  // namespace

int PlaceDesktopLauncher() {
  const posix_shell::HostFolders folders = posix_shell::CurrentHostFolders();
  const std::string shipped = folders.program_folder;
  bool read = false;
  const std::string shortcut = ReadWholeFile(shipped + "/" + ShortcutFileName, read);
  if (shipped.empty() || !read) {
    std::cout << "No launcher written: the shortcut is missing beside this program." << std::endl;
    return 1;
  }
  // The icon beside the program, else the one of the icon theme, by name.
  const std::string icon = shipped + "/pixshrink.svg";
  const std::string entry = posix_launcher::LauncherEntry(
      shortcut, shipped + "/" + ResizerFileName,
      posix_shell::PathExists(icon) ? icon : "pixshrink");
  const posix_launcher::LauncherPlaces places = posix_launcher::CurrentLauncherPlaces();
  const std::string& launcher = places.launcher;
  const std::string unmade = MakeFolders(folders.desktop);
  std::string error;
  if (!ReplaceFileWithText(launcher, entry, error)) {
    std::cout << "Desktop launcher: " << launcher << " not written ("
              << (unmade.empty() ? error : unmade) << ")" << std::endl;
    return 1;
  }
  // Desktops take only an executable entry for a launcher.
  struct stat written {};
  if (stat(launcher.c_str(), &written) == 0) chmod(launcher.c_str(), written.st_mode | S_IXUSR);
  std::cout << "Desktop launcher: " << launcher << std::endl;

  // The package's scripts, which Nautilus and Caja read only from each user's folder.
  bool linked = true;
  for (const char* name : posix_launcher::kScriptNames) {
    char* script =
        realpath((shipped + "/../.." + posix_launcher::kScriptFolder + name).c_str(), nullptr);
    if (script == nullptr) continue;  // not from the package: no pixshrink command to run
    const std::string script_path = script;
    std::free(script);
    const bool nautilus = LinkScript(script_path, places.nautilus_scripts, "Nautilus");
    const bool caja = LinkScript(script_path, places.caja_scripts, "Caja");
    linked = linked && nautilus && caja;
  }
  return linked ? 0 : 1;
}

}  // namespace platform
