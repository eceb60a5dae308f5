// Files held while they are copied, on POSIX: opened once (O_PATH, which
// reads nothing), checked by what was opened, and read from then on through
// /proc/PID/fd/N, which no later change to the folder can lead elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "folder_links.h"
#include "os.h"

namespace fs = std::filesystem;

namespace adapter_os {

struct HeldFiles::Held {
  int descriptor = -1;
  fs::path name;    // made for it, or empty
  fs::path opened;  // its path when it was held
  std::string dropped_name;
};

HeldFiles::HeldFiles(fs::path folder) : folder_(std::move(folder)) {}

HeldFiles::~HeldFiles() {
  std::error_code ignored;
  for (const Held& held : held_) {
    if (!held.name.empty()) fs::remove(held.name, ignored);
    close(held.descriptor);
  }
  if (!names_.empty()) fs::remove(names_, ignored);
}

namespace {

std::string WhyNotHeld(int error) {
  if (error == ENOENT) return "no such file";
  return std::string("cannot be read here (") + std::strerror(error) + ")";
}

// Why the file opened as `descriptor` gets no copy; "" when it is a file.
std::string NotARegularFile(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return WhyNotHeld(errno);
  if (S_ISDIR(status.st_mode)) return "a folder that cannot be opened";
  if (!S_ISREG(status.st_mode)) return "a pipe or device, not a file";
  return {};
}

// The path of what `descriptor` is open on, as the system knows it now.
bool OpenedPath(int descriptor, fs::path& path) {
  std::error_code error;
  path = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
  return !error;
}

// Whether `path` still names the file open as `descriptor`: a name given to
// another file between the opening and the reading of its path leaves the
// path of one that no name leads to, which ImageMagick would refuse to read.
bool StillNamed(int descriptor, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A new folder of the run's own (the temporary folder is the run's).
fs::path NewNamesFolder() {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return {};
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = temporary / ("pixshrink-held-" + std::to_string(pick()));
    if (mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

fs::path HeldFiles::Hold(const std::string& name, std::string& problem) {
#ifdef O_PATH
  const int descriptor = open(name.c_str(), O_PATH | O_CLOEXEC);
  if (descriptor < 0) {
    problem = WhyNotHeld(errno);
    return {};
  }
  held_.push_back({descriptor, {}, {}, name});
  problem = NotARegularFile(descriptor);
  if (!problem.empty()) return {};
  fs::path opened;
  if (OpenedPath(descriptor, opened)) {
    if (!IsWithinFolder(folder_, opened)) {
      problem = kLinkOutsideReason;
      return {};
    }
    if (!StillNamed(descriptor, opened)) {
      problem = kReplacedReason;
      return {};
    }
    held_.back().opened = opened;
    if (names_.empty()) names_ = NewNamesFolder();
    const fs::path own = names_ / fs::path(name).filename();
    const std::string target =
        "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
    if (!names_.empty() && symlink(target.c_str(), own.c_str()) == 0) {
      held_.back().name = own;
      return own;
    }
    problem = std::string("cannot be held for reading (") + std::strerror(errno) + ")";
    return {};
  }
#endif
  // Without /proc: the file checked as it is now, and read by its name.
  std::error_code error;
  if (!IsWithinFolder(folder_, fs::canonical(name, error)) || error) {
    problem = error ? WhyNotHeld(error.value()) : kLinkOutsideReason;
    return {};
  }
  return fs::absolute(name, error);
}

bool HeldFiles::Replaced(const std::string& name) const {
  for (const Held& held : held_) {
    fs::path now;
    if (held.dropped_name == name && !held.opened.empty()) {
      return !OpenedPath(held.descriptor, now) || now != held.opened;
    }
  }
  return false;
}

}  // namespace adapter_os
