#include "posix_builtins.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "posix_terminal.h"

extern char** environ;

namespace posix_builtins {

namespace {

const char kCopied[] = "        1 file(s) copied.";
const char kNotCopied[] = "        0 file(s) copied.";

// Errors go to standard error, after whatever standard output still holds.
void Complain(const std::string& message) {
  std::cout.flush();
  std::cerr << message << std::endl;
}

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

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A Windows path that names no host folder (C:\DOCUME~1\\Desktop, say) stays
// unmapped; taken as a relative name it would make a stray file here.
bool IsUnmappedWindowsPath(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
  if (lstat(path.c_str(), &info) == 0) {
    Complain("A subdirectory or file " + shown + " already exists.");
    return 1;
  }
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) {
      Complain(PathMessage(errno));
      return 1;
    }
  }
  if (mkdir(path.c_str(), 0777) != 0) {
    Complain(errno == EEXIST ? "A subdirectory or file " + shown + " already exists."
                             : PathMessage(errno));
    return 1;
  }
  return 0;
}

int CopyFailed(const std::string& message, std::ostream& out) {
  Complain(message);
  out << kNotCopied << std::endl;
  return 1;
}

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
  return is_launcher ? S_IXUSR : 0;
}

// Copies through a temporary file beside the target and a rename, so an
// existing target (even a running program) is replaced whole or not at all.
int CopyFile(const std::string& source, std::string target, std::ostream& out) {
  if (IsUnmappedWindowsPath(source)) return CopyFailed(FileMessage(ENOENT), out);
  if (IsUnmappedWindowsPath(target)) return CopyFailed(PathMessage(ENOENT), out);
  const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return CopyFailed(FileMessage(errno), out);
  struct stat source_info {};
  if (fstat(from, &source_info) != 0 || S_ISDIR(source_info.st_mode)) {
    close(from);
    return CopyFailed(FileMessage(ENOENT), out);
  }
  if (IsDirectory(target)) {
    const std::size_t slash = source.rfind('/');
    target += "/" + (slash == std::string::npos ? source : source.substr(slash + 1));
  }
  struct stat target_info {};
  if (stat(target.c_str(), &target_info) == 0 && target_info.st_dev == source_info.st_dev &&
      target_info.st_ino == source_info.st_ino) {
    close(from);
    return CopyFailed("The file cannot be copied onto itself.", out);
  }

  std::string temporary = target + ".copying-XXXXXX";
  const int to = mkstemp(temporary.data());
  if (to < 0) {
    const int error = errno;
    close(from);
    return CopyFailed(PathMessage(error), out);
  }
  fchmod(to, (source_info.st_mode & 07777) | LauncherModeBits(target));
  const bool copied = CopyBytes(from, to);
  const int error = errno;
  close(from);
  const bool closed = close(to) == 0;
  if (!copied || !closed || rename(temporary.c_str(), target.c_str()) != 0) {
    const int failure = copied && closed ? errno : error;
    unlink(temporary.c_str());
    return CopyFailed(PathMessage(failure), out);
  }
  out << kCopied << std::endl;
  return 0;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd(4096, '\0');
  while (getcwd(cwd.data(), cwd.size()) == nullptr && errno == ERANGE) cwd.resize(cwd.size() * 2);
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd + "/" + path;
}

int DeleteFile(const std::string& path) {
  if (IsUnmappedWindowsPath(path)) {
    Complain(PathMessage(ENOENT));
    return 1;
  }
  if (unlink(path.c_str()) == 0) return 0;
  Complain(errno == ENOENT ? "Could Not Find " + AbsolutePath(path) : PathMessage(errno));
  return 1;
}

std::string LoginName() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

// Prints the variables whose names start with `prefix`, ignoring case.
int ShowVariables(const std::string& prefix, std::ostream& out) {
  std::vector<std::pair<std::string, std::string>> variables;
  bool has_username = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    has_username = has_username || Lowercase(variables.back().first) == "username";
  }
  if (!has_username) variables.emplace_back("USERNAME", LoginName());
  std::sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
    return Lowercase(a.first) < Lowercase(b.first);
  });

  const std::string wanted = Lowercase(prefix);
  bool any = false;
  for (const auto& [name, value] : variables) {
    if (Lowercase(name).compare(0, wanted.size(), wanted) != 0) continue;
    out << name << '=' << value << '\n';
    any = true;
  }
  out.flush();
  if (!any) {
    Complain("Environment variable " + prefix + " not defined");
    return 1;
  }
  return 0;
}

int Pause(std::ostream& out) {
  out << "Press any key to continue . . . " << std::flush;
  if (posix_terminal::StandardInputIsTerminal()) {
    int second = -1;
    posix_terminal::ReadTerminalKey(second);
  }
  out << std::endl;
  return 0;
}

int ClearScreen(std::ostream& out) {
  if (posix_terminal::StandardOutputIsTerminal()) out << "\033[H\033[2J\033[3J" << std::flush;
  return 0;
}

}  // namespace

bool RunBuiltin(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& shown_args, std::ostream& out,
                int& status) {
  if (name == "mkdir" || name == "md") {
    if (args.empty()) {
      Complain("The syntax of the command is incorrect.");
      status = 1;
      return true;
    }
    status = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
      status |= MakeFolder(args[i], shown_args[i]);
    }
  } else if (name == "copy") {
    if (args.size() != 2) {
      Complain("The syntax of the command is incorrect.");
      status = 1;
    } else {
      status = CopyFile(args[0], args[1], out);
    }
  } else if (name == "del" || name == "erase") {
    status = 0;
    for (const std::string& path : args) status |= DeleteFile(path);
  } else if (name == "set") {
    status = ShowVariables(args.empty() ? "" : args[0], out);
  } else if (name == "pause") {
    status = Pause(out);
  } else if (name == "cls") {
    status = ClearScreen(out);
  } else {
    return false;
  }
  return true;
}

}  // namespace posix_builtins
