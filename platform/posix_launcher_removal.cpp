// pixshrink --desktop-launcher --remove: takes away what --desktop-launcher
// placed (its launcher, its links to the file-manager script) and nothing
// else, also after the package that they point into is gone.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform.h"
#include "posix_launcher.h"

namespace platform {

namespace {

// Outcome of one removal. Only kFailed makes RemoveDesktopLauncher return 1; kNone (nothing there)
// and kKept (not ours, left alone) do not.
enum class Removal { kRemoved, kNone, kKept, kFailed };

Removal RemoveLauncher(const std::string& launcher) {
  struct stat existing {};
  // lstat does not follow a symbolic link, so a link placed at the launcher path is judged as
  // itself and then kept by the S_ISREG test.
  if (lstat(launcher.c_str(), &existing) != 0) {
    std::cout << "Desktop launcher: none at " << launcher << std::endl;
    return Removal::kNone;
  }
  std::ifstream file(launcher, std::ios::binary);
  // Only the first 128 bytes are checked; gcount trims the buffer to what was actually read, so a
  // shorter file is passed whole.
  std::string start(128, '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(file.gcount()));
  if (!S_ISREG(existing.st_mode) || !posix_launcher::IsOurLauncher(start)) {
    std::cout << "Desktop launcher: " << launcher
              << " was not written by pixshrink --desktop-launcher; left as it is" << std::endl;
    return Removal::kKept;
  }
  if (unlink(launcher.c_str()) != 0) {
    std::cout << "Desktop launcher: " << launcher << " not removed (" << std::strerror(errno)
              << ")" << std::endl;
    return Removal::kFailed;
  }
  std::cout << "Desktop launcher removed: " << launcher << std::endl;
  return Removal::kRemoved;
}

std::string LinkTarget(const std::string& link) {
  std::string target(4096, '\0');
  // readlink writes no terminating null, so its returned length bounds the target; on error the
  // empty string is what IsOurScriptLink gets.
  const ssize_t length = readlink(link.c_str(), target.data(), target.size());
  return length < 0 ? std::string() : target.substr(0, static_cast<std::size_t>(length));
}

Removal RemoveScriptLink(const std::string& folder, const std::string& name,
                         const std::string& what) {
  const std::string link = folder + "/" + name;
  struct stat existing {};
  // A missing link is quietly kNone, with no message; lstat still finds a link whose target is
  // gone.
  if (lstat(link.c_str(), &existing) != 0) return Removal::kNone;
  if (!S_ISLNK(existing.st_mode) || !posix_launcher::IsOurScriptLink(LinkTarget(link), name)) {
    std::cout << what << ": " << link
              << " was not made by pixshrink --desktop-launcher; left as it is" << std::endl;
    return Removal::kKept;
  }
  if (unlink(link.c_str()) != 0) {
    std::cout << what << ": " << link << " not removed (" << std::strerror(errno) << ")"
              << std::endl;
    return Removal::kFailed;
  }
  std::cout << what << " script removed: " << link << std::endl;
  return Removal::kRemoved;
}

}  // namespace

// Tries the launcher, then each script name in both the Nautilus and the Caja folder; the exit
// status is 1 when any removal failed, else 0.
int RemoveDesktopLauncher() {
  const posix_launcher::LauncherPlaces places = posix_launcher::CurrentLauncherPlaces();
  bool failed = RemoveLauncher(places.launcher) == Removal::kFailed;
  // What is left of a user's own is no failure; what could not go is.
  for (const char* name : posix_launcher::kScriptNames) {
    // The call comes before `|| failed` so that it still runs after an earlier failure; the other
    // order would short-circuit and skip the remaining links.
    failed = RemoveScriptLink(places.nautilus_scripts, name, "Nautilus") == Removal::kFailed ||
             failed;
    failed = RemoveScriptLink(places.caja_scripts, name, "Caja") == Removal::kFailed || failed;
  }
  return failed ? 1 : 0;
}

}  // namespace platform
