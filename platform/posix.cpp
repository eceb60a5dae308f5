// POSIX binding of the platform operations: the interpreter of our own stands
// in for the Windows one, and Windows paths of ours map to host folders.
// Files replaced whole are in posix_files.cpp.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "copy_mark.h"
#include "platform.h"
#include "scripted_keys.h"
#include "utf8.h"
#include "posix_process.h"
#include "program_search.h"
#include "posix_shell.h"
#include "posix_terminal.h"

namespace platform {

std::vector<std::string> Arguments(int argc, char* argv[]) {
  if (argc < 2) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Names are bytes here, shown and read as the terminal's locale has them.
void UseUtf8Console() {}

void OpenClosedStandardStreams() { posix_process::OpenClosedStandardStreams(); }

int RunCommand(const std::string& command_line) {
  return posix_shell::RunShellCommand(command_line);
}

void WatchForStop() { posix_shell::WatchForStop(); }

bool StopRequested() { return posix_shell::StopSignal() != 0; }

bool EndedByStop(int status) {
  return status == 128 + SIGINT || status == 128 + SIGTERM || status == 128 + SIGHUP;
}

std::string AbnormalEnd(int status) {
  if (status <= 128 || status >= 128 + NSIG || EndedByStop(status)) return {};
  const int signal_number = status - 128;
  const char* name = strsignal(signal_number);
  return "ended by signal " + std::to_string(signal_number) +
         (name != nullptr ? std::string(", ") + name : std::string());
}

void EndAsStopped() {
  std::cout.flush();
  const int signal_number = posix_shell::StopSignal() != 0 ? posix_shell::StopSignal() : SIGINT;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  _exit(128 + signal_number);
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

// Batch mode enters a folder as it always has: whatever chdir takes is one.
FolderEntry EnterFolder(const std::string& path, std::string& /*why*/) {
  return ChangeDirectory(path) ? FolderEntry::kEntered : FolderEntry::kNotAFolder;
}

namespace {

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

}  // namespace

// The tools that Pixshrink runs (its adapter, in the install folder or
// beside Pixshrink itself) and the system's ImageMagick that they run.
std::string MissingImageMagick(const std::string& install_dir) {
  const posix_shell::HostFolders folders = posix_shell::CurrentHostFolders();
  for (const char* tool : {"convert.exe", "mogrify.exe"}) {
    const std::string path = posix_shell::MapWindowsPathToRead(install_dir + tool, folders, IsFile);
    if (IsFile(path)) continue;
    const std::string where =
        folders.program_folder.empty()
            ? "not in " + folders.install_dir + "/"
            : "neither in " + folders.install_dir + "/ nor in " + folders.program_folder + "/";
    return std::string("Pixshrink is not installed completely: its ") + tool + " is " + where +
           "; no copies made. Please install Pixshrink again "
           "(its package, or scripts/run in its source folder), then drop the items again.";
  }
  std::vector<std::string> names;
  for (const std::vector<std::string>& command : ImageMagickCommands("convert")) {
    if (!posix_process::FindProgram(command[0]).empty()) return {};
    names.push_back(command[0]);
  }
  const std::vector<std::string> searched = ProgramSearchFolders(std::getenv("PATH"));
  return "ImageMagick was not found: looked for " + Joined(names, ", ") + " in the PATH folders (" +
         (searched.empty() ? std::string("none") : Joined(searched, ":")) +
         "); no copies made. Please install ImageMagick (on Debian or Ubuntu: sudo apt install "
         "imagemagick), then drop the items again.";
}

std::string CurrentDirectory() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool HoldsOtherThanCopy(const std::string& path) {
  struct stat info {};
  // Only a file seen is held: a name that cannot be looked at (too long,
  // a folder that may not be searched) is left to the adapter, whose check
  // says why that copy cannot be made.
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;
  std::ifstream in(path, std::ios::binary);
  return !HoldsCopyMark(in);
}

int ReadKey(PendingKey& pending) {
  std::cout.flush();
  if (pending.code >= 0) {
    const int code = pending.code;
    pending.code = -1;
    return code;
  }
  if (posix_terminal::StandardInputIsTerminal()) {
    return posix_terminal::ReadTerminalKey(pending.code);
  }
  return ReadScriptedKey(std::cin);
}

void ClearScreen() { RunCommand("cls"); }

void PauseForKey() { RunCommand("pause"); }

std::string HostPath(const std::string& windows_path) {
  return posix_shell::MapWindowsPath(windows_path, posix_shell::CurrentHostFolders());
}

std::string HostPathToRead(const std::string& windows_path) {
  return posix_shell::MapWindowsPathToRead(windows_path, posix_shell::CurrentHostFolders(),
                                           posix_shell::PathExists);
}

// A settings file written on Windows in its usual "ANSI" code page,
// Windows-1252, which is Latin-1 but for 0x80-0x9F.
std::string AnsiTextToUtf8(const std::string& bytes) {
  static constexpr char16_t kFrom0x80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string text;
  for (const char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    AppendUtf8(c >= 0x80 && c < 0xA0 ? kFrom0x80[c - 0x80] : c, text);
  }
  return text;
}

// The desktop's launcher and the file managers' actions start Pixshrink
// through env with this variable set; a terminal or a script does not.
bool HasWindowOfItsOwn() {
  const char* started_from = std::getenv("PIXSHRINK_STARTED_FROM");
  return started_from != nullptr && std::strcmp(started_from, "desktop") == 0 &&
         isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// The terminal's title, set as every terminal emulator takes it.
void SetWindowTitle(const std::string& title) {
  if (isatty(STDOUT_FILENO)) std::cout << "\033]0;" << title << "\007" << std::flush;
}

}  // namespace platform
