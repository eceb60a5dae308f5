/*
 * Carries out mkdir, copy and del on host paths, with the Windows interpreter's messages. Errors
 * go to standard error, worded from errno by PathMessage or FileMessage, while copy also writes
 * its count line to `out`. A path still in drive-letter form is refused before any system call.
 * MakeFolder has posix_folders make the parents and then makes the last folder itself. CopyFile
 * writes to a temporary file beside the target and renames it over the target.
 */
#include "posix_file_builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform.h"
#include "posix_folders.h"

namespace posix_builtins {

void Complain(const std::string& message) {
  // Standard output is flushed first, so on a shared terminal the message follows the output
  // written before it.
  std::cout.flush();
  std::cerr << message << std::endl;
}

namespace {

const char kCopied[] = "        1 file(s) copied.";
const char kNotCopied[] = "        0 file(s) copied.";

// EISDIR counts as "Access is denied." for a path, and any errno not listed falls back to the
// system's own text.
std::string PathMessage(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return "Access is denied.";
    case ENOENT:
    case ENOTDIR:
      return "The system cannot find the path specified.";
    default:
      return std::strerror(error);
  }
}

std::string FileMessage(int error) {
  return error == ENOENT || error == EISDIR ? "The system cannot find the file specified."
                                            : PathMessage(error);
}

// A Windows path that names no host folder (C:\DOCUME~1\\Desktop, say) stays
// unmapped; taken as a relative name it would make a stray file here.
bool IsUnmappedWindowsPath(const std::string& path) {
  // A drive letter and colon, as in "C:" or "d:\x", mark a path that was not mapped to a host
  // folder.
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int CopyFailed(const std::string& message, std::ostream& out) {
  Complain(message);
  out << kNotCopied << std::endl;
  return 1;
}

// Copies until read returns 0. EINTR is retried, a partial write goes on from `done`, and a write
// of 0 counts as failure so the loop cannot spin.
bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Desktops start a desktop entry only when its owner may execute it.
mode_t LauncherModeBits(const std::string& target) {
  const std::string suffix = ".desktop";
  const bool is_launcher = target.size() > suffix.size() &&
                           target.compare(target.size() - suffix.size(), suffix.size(),
                                          suffix) == 0;
  // Only a name longer than ".desktop" and ending in it gets S_IXUSR; a file named just ".desktop"
  // gets nothing.
  return is_launcher ? S_IXUSR : 0;
}

std::string AbsolutePath(const std::string& path) {
  // A relative name is prefixed with the current folder, without normalising: "./a" becomes
  // "<cwd>/./a".
  if (!path.empty() && path[0] == '/') return path;
  return platform::CurrentDirectory() + "/" + path;
}

}  // namespace

// Creates a folder and any missing parents, as the Windows mkdir does.
int MakeFolder(const std::string& path, const std::string& shown) {
  if (path.empty()) {
    Complain("The syntax of the command is incorrect.");
    return 1;
  }
  if (IsUnmappedWindowsPath(path)) {
    Complain(PathMessage(ENOENT));
    return 1;
  }
  struct stat info {};
  // lstat also counts a dangling symbolic link as existing.
  if (lstat(path.c_str(), &info) == 0) {
    Complain("A subdirectory or file " + shown + " already exists.");
    return 1;
  }
  std::string failed;
  // `false` makes only the parents, so the final mkdir below is what reports a name that appeared
  // in the meantime as existing.
  if (const int error = posix_folders::MakeFolders(path, false, failed)) {
    Complain(PathMessage(error));
    return 1;
  }
  if (mkdir(path.c_str(), 0777) != 0) {
    Complain(errno == EEXIST ? "A subdirectory or file " + shown + " already exists."
                             : PathMessage(errno));
    return 1;
  }
  return 0;
}

// Copies through a temporary file beside the target and a rename, so an
// existing target (even a running program) is replaced whole or not at all.
int CopyFile(const std::string& source, std::string target, std::ostream& out) {
  if (IsUnmappedWindowsPath(source)) return CopyFailed(FileMessage(ENOENT), out);
  if (IsUnmappedWindowsPath(target)) return CopyFailed(PathMessage(ENOENT), out);
  const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return CopyFailed(FileMessage(errno), out);
  struct stat source_info {};
  // A folder given as the source gets the "file not found" message.
  if (fstat(from, &source_info) != 0 || S_ISDIR(source_info.st_mode)) {
    close(from);
    return CopyFailed(FileMessage(ENOENT), out);
  }
  // Copying into a folder keeps the source's last name: "/a/b.jpg" to "/out" becomes "/out/b.jpg".
  if (IsDirectory(target)) {
    const std::size_t slash = source.rfind('/');
    target += "/" + (slash == std::string::npos ? source : source.substr(slash + 1));
  }
  struct stat target_info {};
  // Equal device and inode catch the same file under another spelling or a hard link.
  if (stat(target.c_str(), &target_info) == 0 && target_info.st_dev == source_info.st_dev &&
      target_info.st_ino == source_info.st_ino) {
    close(from);
    return CopyFailed("The file cannot be copied onto itself.", out);
  }

  // The temporary file is created in the target's folder, on the same filesystem, so that rename
  // can replace the target in one step; mkstemp fills in the XXXXXX.
  std::string temporary = target + ".copying-XXXXXX";
  const int to = mkstemp(temporary.data());
  if (to < 0) {
    const int error = errno;
    close(from);
    return CopyFailed(PathMessage(error), out);
  }
  // The source's permission bits, plus owner execute for a launcher, are set before any byte is
  // copied.
  const bool copied = fchmod(to, (source_info.st_mode & 07777) | LauncherModeBits(target)) == 0 &&
                      CopyBytes(from, to);
  // errno is saved before the close calls below can change it.
  const int error = errno;
  close(from);
  const bool closed = close(to) == 0;
  if (!copied || !closed || rename(temporary.c_str(), target.c_str()) != 0) {
    // errno is read again only when the rename is what failed.
    const int failure = copied && closed ? errno : error;
    // On any failure the temporary file is removed, and the target keeps its old content.
    unlink(temporary.c_str());
    return CopyFailed(PathMessage(failure), out);
  }
  out << kCopied << std::endl;
  return 0;
}

int DeleteFile(const std::string& path) {
  if (IsUnmappedWindowsPath(path)) {
    Complain(PathMessage(ENOENT));
    return 1;
  }
  if (unlink(path.c_str()) == 0) return 0;
  // A missing file is named by its absolute path; any other errno gets the mapped message.
  Complain(errno == ENOENT ? "Could Not Find " + AbsolutePath(path) : PathMessage(errno));
  return 1;
}

}  // namespace posix_builtins
