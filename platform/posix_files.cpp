// POSIX binding of the platform's file operations: a settings file replaced
// whole through a temporary file beside it, and read-only files told.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform.h"
#include "posix_folders.h"

namespace platform {

namespace {

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A file kept elsewhere (a dotfiles repository) is reached through a symbolic
// link: the file it leads to is the one to replace, so the link stays a link.
bool FollowLinks(std::string& path, std::string& error) {
  constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
  for (int followed = 0; followed < kMostLinks; ++followed) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return true;  // no link (or nothing there yet): the file itself
    if (static_cast<std::size_t>(length) == target.size()) {
      error = std::strerror(ENAMETOOLONG);
      return false;
    }
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) {
      target = path.substr(0, slash + 1) + target;  // relative to the link's folder
    }
    path = target;
  }
  error = std::strerror(ELOOP);
  return false;
}

// The replaced file keeps its permissions (settings kept private stay private);
// a new one gets what any new file of the user's gets.
mode_t ModeForReplacing(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// Root may write anything, so for root a file that grants nobody write
// permission is the one marked read-only.
bool IsReadOnlyFile(const std::string& host_path) {
  struct stat file {};
  if (stat(host_path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  if (geteuid() == 0) return (file.st_mode & 0222) == 0;
  return access(host_path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

bool ReplaceFileWithText(const std::string& host_path, const std::string& text,
                         std::string& error) {
  // A first save needs the install folder.
  std::string failed;
  if (const int made = posix_folders::MakeFolders(host_path, false, failed)) {
    error = "mkdir " + failed + ": " + std::strerror(made);
    return false;
  }
  std::string target = host_path;
  if (!FollowLinks(target, error)) return false;
  std::string temporary = target + ".saving-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, ModeForReplacing(target)) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    error = std::strerror(failure);
  }
  return ok;
}

std::string MakeOwnTemporaryFolder(std::string& error) {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") +
                        "/pixshrink-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "mkdtemp: " + std::string(std::strerror(errno));
    return {};
  }
  return pattern;
}

void RemoveOwnTemporaryFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace platform
