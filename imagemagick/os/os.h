// What the adapter needs of the host, one file per OS: os_posix.cpp beside
// os_windows.cpp. Paths travel as UTF-8 text everywhere else.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace adapter_os {

// The program's arguments as UTF-8 text, whatever the console's code page.
std::vector<std::string> Arguments(int argc, char* argv[]);

std::filesystem::path NativePath(const std::string& text);
std::string PathText(const std::filesystem::path& path);

// The full path of the folder (or file) that `path` leads to, every link
// (and on Windows every junction) followed, as the system itself resolves
// it; empty, with `error`, when it cannot be told.
std::filesystem::path ResolvedFolder(const std::filesystem::path& path, std::error_code& error);

// Whether a folder's entry is itself a link (on Windows any reparse point),
// whatever it leads to.
bool IsLink(const std::filesystem::directory_entry& entry);

// Whether a folder's entry is one of the files its "*.*" means: a regular
// file (or a link to one) that is not hidden (dot files on POSIX, the hidden
// and system attributes on Windows). On Windows, names that its programs
// cannot open as given (CON.jpg, "trail.jpg.") are files too.
bool IsListedFile(const std::filesystem::directory_entry& entry);

// A dropped folder's files held while they are copied, so that what is read
// is the file that was checked: a link put in a file's place later, or a
// folder on its way swapped for one, leads nowhere else. Ended, it lets go
// of them and removes the names that it made.
class HeldFiles {
 public:
  // `folder`: the folder's resolved path (see ResolvedFolder), the current one.
  explicit HeldFiles(std::filesystem::path folder);
  ~HeldFiles();
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

  // The path that the file `name` of the folder is read by from now on, as
  // long as this lives, by the adapter and ImageMagick alike, ending in
  // `name` itself: the very file that `name` leads to now, held open (on
  // Linux through a name of the run's own, on Windows where it is, kept
  // from being moved or replaced). Empty, with `problem` (the reason for no
  // copy), when that file is not within the folder or cannot be held.
  std::filesystem::path Hold(const std::string& name, std::string& problem);

  // Whether the file held for `name` no longer has the name it had when it
  // was held (replaced or moved since): ImageMagick, which looks for a
  // file's name, then reads nothing of it.
  bool Replaced(const std::string& name) const;

 private:
  struct Held;
  std::filesystem::path folder_;
  std::vector<Held> held_;
  std::filesystem::path names_;  // the folder of the names made, once one is
};

// Windows names: device names and names ending in a dot or a space cannot be
// opened by the programs there.
bool WindowsNameRulesApply();

// The folder that holds the running adapter, where the files that ship
// beside it are (colour profiles).
std::filesystem::path ShippedFileFolder();

// Whether standard output is a terminal (or console window) on which a line
// can be drawn again in place: not a pipe or file, nor a terminal that says
// it cannot (TERM=dumb, as editors' shells and some CI runners set).
bool CanRedrawLine();

// The width of the terminal (or console window) that standard output shows
// on, in columns; 0 when it is not one or cannot tell.
std::size_t TerminalColumns();

// Every line the adapter shows goes through here: `text` is UTF-8, written
// as it is to pipes and files (and, on Windows, as wide text to a console).
void WriteStandardOutput(const std::string& text);
void WriteStandardError(const std::string& text);

// The installed ImageMagick as a command prefix: {"magick"} for version 7,
// {"convert"} (or {"mogrify"}) for version 6; empty when none is found.
std::vector<std::string> ImageMagickCommand(const std::string& tool);

// Makes `folder` (the run's own, see run_folder.h) the temporary folder of
// this process and of every ImageMagick it starts, and a folder that
// ImageMagick loads its configuration from (the adapter's policy); their
// program search keeps to absolute folders, on Windows without the current
// one. ImageMagick is started in the temporary folder: a dropped folder
// never supplies its helper programs. Returns the call that failed, or "".
std::string SetImageMagickEnvironment(const std::filesystem::path& folder);

// Creates `path` as a new, empty file; false (and why) when it exists or
// cannot be made.
bool CreateNewFile(const std::filesystem::path& path, std::string& error);

// Temporary files carry the id of the run that made them: a later run removes
// them only when that process has ended.
unsigned long CurrentProcessId();
bool ProcessIsRunning(unsigned long process_id);

// How long a command line may be, in bytes, with room to spare: Windows
// takes 32767 characters, Linux far more.
std::size_t LongestCommandLine();

// How many cores this process may run on (taskset, a container's cpuset,
// Windows' affinity), at least 1: one worker for each, never two on one.
unsigned CoresForUse();

struct ToolRun {
  bool started = false;
  int status = -1;
  std::string errors;  // what the tool wrote to its standard error, or why it did not start
  bool timed_out = false;  // ended by the adapter when its time was up
};

// How long a run may go on: `seconds` from its start, and `seconds` again
// from each time `progress` (when given) grows, as a batch's copies are
// made. 0: no limit.
struct TimeLimit {
  int seconds = 0;
  const std::atomic<std::size_t>* progress = nullptr;
};

// Runs `command` with its standard output written into the existing file
// `output`, and its standard error collected. Ends the tool early when a
// stop was requested or its time is up.
ToolRun RunWithOutputFile(const std::vector<std::string>& command,
                          const std::filesystem::path& output, const TimeLimit& limit = {});

// Runs `command` on the shared console and returns its exit status; 127,
// with a line that says why, when it cannot be started.
int RunOnConsole(const std::vector<std::string>& command);

// Closed standard streams (a script's `>&-`) are opened on the null device,
// so that no file the adapter opens takes their place.
void OpenClosedStandardStreams();

// Ctrl+C, or a request to end, lets the running copies be cleaned up first:
// StopRequested() turns true, and EndAsStopped() then ends the process as
// the signal would have. On Linux the end of the program that started the
// adapter is such a request too, and ImageMagick ends with the adapter.
// Returns the call that failed and why, "" when all is in place.
std::string InstallStopHandlers();
bool StopRequested();
[[noreturn]] void EndAsStopped();

}  // namespace adapter_os
