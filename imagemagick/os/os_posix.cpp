// POSIX side of the adapter: names, files, the terminal and what the host
// allows. Starting ImageMagick and the stop requests are in
// os_posix_process.cpp.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "child_environment.h"
#include "os.h"
#include "posix_process.h"
#include "program_search.h"

extern char** environ;

namespace adapter_os {

std::vector<std::string> Arguments(int argc, char* argv[]) {
  // The program's own name (argv[0]) is dropped, and the remaining bytes are passed through
  // unchanged.
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::filesystem::path NativePath(const std::string& text) { return std::filesystem::path(text); }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path ResolvedFolder(const std::filesystem::path& path, std::error_code& error) {
  return std::filesystem::canonical(path, error);
}

bool IsListedFile(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  std::error_code ignored;
  // `is_regular_file` follows links, so a link to a regular file counts, and a name starting with
  // a dot counts as hidden.
  return entry.is_regular_file(ignored) && !name.empty() && name[0] != '.';
}

// POSIX calls report ENAMETOOLONG themselves, so CheckCopyName's later status call gives the
// reason.
bool NameTooLong(const std::filesystem::path& /*file*/) { return false; }

bool IsLink(const std::filesystem::directory_entry& entry) {
  std::error_code ignored;
  return entry.is_symlink(ignored);
}

bool WindowsNameRulesApply() { return false; }

std::filesystem::path ShippedFileFolder() {
  std::error_code error;
  // Read from the Linux /proc link; where it cannot be read, the result is an empty path.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

void OpenClosedStandardStreams() { posix_process::OpenClosedStandardStreams(); }

bool CanRedrawLine() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

std::size_t TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void WriteStandardOutput(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void WriteStandardError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

std::size_t LongestCommandLine() {
  // Arguments and environment share ARG_MAX, which follows the stack limit.
  const long most = sysconf(_SC_ARG_MAX);
  // A quarter of ARG_MAX, at most 1 MiB: 2097152 gives 524288, 8388608 gives 1048576, and a failed
  // sysconf gives 32 KiB.
  return most > 0 ? std::min<std::size_t>(static_cast<std::size_t>(most) / 4, 1024 * 1024)
                  : 32 * 1024;
}

unsigned CoresForUse() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  // hardware_concurrency may answer 0, so at least 1 is returned.
  return std::max(1U, std::thread::hardware_concurrency());
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool ProcessIsRunning(unsigned long process_id) {
  const pid_t pid = static_cast<pid_t>(process_id);
  // Zero and negative ids would signal process groups with kill(), and an id that does not fit
  // pid_t names no process.
  if (pid <= 0 || static_cast<unsigned long>(pid) != process_id) return false;
  // EPERM means the process exists but belongs to another user.
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
#ifdef __linux__
  // An ended process that nobody reaps (a container's first process may
  // not) still answers kill(); its state in /proc says "Z".
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
  if (FILE* stat = std::fopen(path, "r")) {
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    // The last ')' ends the command name, which may itself hold spaces or parentheses; the state
    // letter follows it after one space.
    const char* name_end = std::strrchr(text, ')');
    if (n > 0 && name_end != nullptr && name_end[1] == ' ' && name_end[2] == 'Z') return false;
  }
#endif
  return true;
}

bool AdapterIsRunning(unsigned long process_id) {
  if (!ProcessIsRunning(process_id)) return false;
#ifdef __linux__
  // The name the program was started under, as the kernel keeps it.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lu/comm", process_id);
  FILE* comm = std::fopen(path, "r");
  // A process whose name cannot be read may be an adapter, so it counts as running.
  if (comm == nullptr) return true;
  char name[32] = {};
  const bool read = std::fgets(name, sizeof name, comm) != nullptr;
  std::fclose(comm);
  if (!read) return true;
  // The kernel ends the name with a newline and keeps at most 15 characters, enough for both names
  // compared.
  name[std::strcspn(name, "\n")] = '\0';
  return std::strcmp(name, "convert.exe") == 0 || std::strcmp(name, "mogrify.exe") == 0;
#else
  return true;
#endif
}

std::string SetImageMagickEnvironment(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  // Names are copied out first, because unsetenv changes the environment that `environ` walks.
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const std::string& name : OutsideImageMagickSettings(entries)) {
    if (unsetenv(name.c_str()) != 0) return "unsetenv(" + name + "): " + std::strerror(errno);
  }
  // The search path is built from the current PATH before PATH itself is replaced.
  const std::string path = AbsoluteSearchPath(std::getenv("PATH"));
  for (const auto& [name, value] :
       {std::pair<const char*, std::string>{"MAGICK_CONFIGURE_PATH", folder.string()},
        {"MAGICK_TEMPORARY_PATH", folder.string()}, {"TMPDIR", folder.string()},
        {"HOME", folder.string()}, {"XDG_CONFIG_HOME", folder.string()}, {"PATH", path}}) {
    if (setenv(name, value.c_str(), 1) != 0) {
      return std::string("setenv(") + name + "): " + std::strerror(errno);
    }
  }
  return {};
}

bool CreateNewFile(const std::filesystem::path& path, std::string& error) {
  // O_EXCL makes creation fail when anything, a link included, already has the name; 0666 is
  // narrowed by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // Only the name is reserved: the file is closed at once and left empty.
  close(fd);
  return true;
}

}  // namespace adapter_os
