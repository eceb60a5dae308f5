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
  std::string desktop;       // that user's desktop folder
  // Home folder of another user, "" when unknown.
  std::string (*home_of)(const std::string& user) = nullptr;
  // The folder that holds the running program, "" when unknown: what the
  // install folder lacks is read from there.
  std::string program_folder;
  std::string data_home;    // $XDG_DATA_HOME, else ~/.local/share
  std::string config_home;  // $XDG_CONFIG_HOME, else ~/.config
};

// Maps the install folder and C:\DOCUME~1\NAME\Desktop to host folders,
// comparing the Windows part case-insensitively; backslashes after a mapped
// prefix become slashes. A shortcut NAME.lnk on a desktop is the launcher
// NAME.desktop there. Any other text comes back unchanged. This is where
// writes go.
std::string MapWindowsPath(const std::string& word, const HostFolders& folders);

// As MapWindowsPath, for reading: a path in the install folder that `exists`
// denies there, but confirms in the program's folder, is read from the latter.
std::string MapWindowsPathToRead(const std::string& word, const HostFolders& folders,
                                 bool (*exists)(const std::string& path));

// The desktop folder that a user-dirs.dirs text names (its XDG_DESKTOP_DIR,
// "$HOME/..." or absolute, quoted or not), without a final slash; "" when
// it names none.
std::string DesktopFromUserDirs(const std::string& user_dirs_text, const std::string& home);

// The desktop folder of the user whose home is `home`: the one that the
// user-dirs.dirs file in `config_home` names, else `home`/Desktop.
std::string UserDesktopFolder(const std::string& home, const std::string& config_home);

// The folders of the user running this process.
HostFolders CurrentHostFolders();

// Whether anything (a file, a folder) is at `path`.
bool PathExists(const std::string& path);

// Runs one command line: a built-in (mkdir, copy, del, set, pause, cls) or a
// program, waited for. Returns the exit status.
int RunShellCommand(const std::string& text);

// Stops asked of batch mode: from WatchForStop() on, SIGINT, SIGTERM and
// SIGHUP are noted (and passed on to a program being waited for) instead of
// ending the process. StopSignal() is the signal noted, 0 while none was.
void WatchForStop();
int StopSignal();

}  // namespace posix_shell
