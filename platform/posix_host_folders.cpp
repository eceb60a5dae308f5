// Where the Windows folders of ours are on this host, for the user running
// this process: asked from the environment, the password database, the
// user's user-dirs.dirs and the running program's own path.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "posix_shell.h"

namespace posix_shell {

namespace {

std::string HomeOf(const std::string& user) {
  const passwd* entry = getpwnam(user.c_str());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// An absolute path from the environment, else `fallback`, as XDG asks.
std::string AbsoluteFromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : fallback;
}

// The folder of /proc/self/exe: the program itself, whatever link started it.
std::string RunningProgramFolder() {
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return "";  // no /proc (macOS): only the user's folder is read
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string UserDesktopFolder(const std::string& home, const std::string& config_home) {
  std::ifstream file(config_home + "/user-dirs.dirs", std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  const std::string desktop = DesktopFromUserDirs(text.str(), home);
  return desktop.empty() ? home + "/Desktop" : desktop;
}

HostFolders CurrentHostFolders() {
  HostFolders folders;
  const passwd* self = getpwuid(geteuid());
  folders.current_user = self != nullptr ? self->pw_name : "";
  const char* home = std::getenv("HOME");
  folders.home = home != nullptr && *home != '\0' ? home : (self != nullptr ? self->pw_dir : "");
  folders.data_home = AbsoluteFromEnvironment("XDG_DATA_HOME", folders.home + "/.local/share");
  folders.config_home = AbsoluteFromEnvironment("XDG_CONFIG_HOME", folders.home + "/.config");
  folders.install_dir = folders.data_home + "/pixshrink";
  folders.desktop = UserDesktopFolder(folders.home, folders.config_home);
  folders.home_of = HomeOf;
  folders.program_folder = RunningProgramFolder();
  return folders;
}

}  // namespace posix_shell
