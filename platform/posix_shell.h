// The small command interpreter that stands in for the Windows one on POSIX.
// It splits a command line into words itself and starts programs directly, so
// no word of a command line, and no dropped file name, ever reaches /bin/sh.
#pragma once

#include <string>
#include <vector>

namespace posix_shell {

struct CommandLine {
  std::vector<std::string> words;   // quotes removed
  bool redirected = false;          // an unquoted ">" was seen
  std::string redirect_target;      // the word after it
};

// Words split on spaces and tabs outside double quotes; the quotes group and
// are removed, and inside quotes "" stands for one literal quote. An unquoted
// ">" ends the words and the next word names the output file.
CommandLine ParseCommandLine(const std::string& text);

// The real folders that our Windows paths stand for on this host.
struct HostFolders {
  std::string install_dir;   // for C:\PROGRA~1\PIXSHR~1 and C:\Program files\Pixshrink
  std::string current_user;  // login name of the effective user
  std::string home;          // that user's home folder
  // Home folder of another user, "" when unknown.
  std::string (*home_of)(const std::string& user) = nullptr;
};

// Maps the install folder and C:\DOCUME~1\NAME\Desktop to host folders,
// comparing the Windows part case-insensitively; backslashes after a mapped
// prefix become slashes. Any other text comes back unchanged.
std::string MapWindowsPath(const std::string& word, const HostFolders& folders);

// The folders of the user running this process.
HostFolders CurrentHostFolders();

// Runs one command line: a built-in (mkdir, copy, del, set, pause, cls) or a
// program, waited for. Returns the exit status.
int RunShellCommand(const std::string& text);

}  // namespace posix_shell
