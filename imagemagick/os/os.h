// What the adapter needs of the host, one file per OS: os_posix.cpp beside
// os_windows.cpp. Paths travel as UTF-8 text everywhere else.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// Whether the last part of `file` is longer than any name this system
// takes. Windows takes 255 UTF-16 units, and its calls may say otherwise
// (wine: "not found"); POSIX systems say ENAMETOOLONG themselves.
bool NameTooLong(const std::filesystem::path& file);

// A dropped folder's files held while they are copied, so that what is read
// is the file that was checked: a link put in a file's place later, or a
// folder on its way swapped for one, leads nowhere else. Ended, it lets go
// of them and removes the names that it made.
class HeldFiles {
 public:
  // `folder`: the resolved path (see ResolvedFolder) of the folder whose
  // files are held, the current one or one within it.
  explicit HeldFiles(std::filesystem::path folder);
  ~HeldFiles();
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

  // The path that the file `name` of the folder (relative to the current
  // one; each held name ends differently) is read by from now on, as
  // long as this lives, by the adapter and ImageMagick alike, ending in
  // the file's own name: the very file that `name` leads to now, held open (on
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
// this process and of every ImageMagick it starts, the first folder that
// ImageMagick loads its configuration from (the adapter's policy), and the
// home and configuration home that it takes for the user's, so that no
// user's policy or delegate file is read and the adapter's policy in
// `folder`/ImageMagick is read after the system's. ImageMagick's own
// variables from outside (MAGICK_*) go. Their program search keeps to
// absolute folders, on Windows without the current one. ImageMagick is
// started in the temporary folder: a dropped folder never supplies its
// helper programs. Returns the call that failed, or "".
std::string SetImageMagickEnvironment(const std::filesystem::path& folder);

// Creates `path` as a new, empty file; false (and why) when it exists or
// cannot be made.
bool CreateNewFile(const std::filesystem::path& path, std::string& error);

// A folder that copies go into: opened once, checked through its handle and
// held until the run ends. Copies are created in it, checked and put in
// place through that handle (on POSIX a descriptor; on Windows a handle that
// keeps the folder from being renamed or removed, and each copy's final path
// checked before it is moved), so that a folder or link put in its place
// meanwhile receives nothing. os_posix_folder.cpp, os_windows_folder.cpp.
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // Opens the folder that `name` leads to now (links on the way followed);
  // "" when it is held, else why not.
  std::string Open(const std::filesystem::path& name);
  bool IsOpen() const { return handle_ != -1; }
  // Its full path as the system tells it from the handle; empty, with
  // `error`, when it cannot (the folder was removed).
  std::filesystem::path FullPath(std::error_code& error) const;
  // A path by which this process reaches the folder held, whatever has its
  // name now: to list it and to look at files in it.
  std::filesystem::path Reach() const;
  // Whether the name it was opened by still leads to it.
  bool StillNamed() const;

 private:
  friend class PartialCopy;
  std::intptr_t handle_ = -1;
  std::filesystem::path name_;
  std::filesystem::path full_path_;  // as opened
};

// A copy being written: a new file in a held folder, made by this run and
// open until it is put in place. Removed, when it was not, as it goes.
class PartialCopy {
 public:
  PartialCopy() = default;
  PartialCopy(PartialCopy&& other) noexcept;
  PartialCopy& operator=(PartialCopy&& other) noexcept;
  ~PartialCopy() { Remove(); }

  // Creates `name` in `folder`, new, with the permission bits of `source`
  // (within the umask, as a copy by cp; its owner may always read and write
  // it). "" when made; else why not, and `taken` when the name exists.
  std::string Create(const HeldFolder& folder, const std::string& name,
                     const std::filesystem::path& source, bool& taken);
  bool IsOpen() const { return folder_ != nullptr; }
  const std::string& Name() const { return name_; }
  // How ImageMagick is told to write it ("fd:7", or its full path); the
  // run gets it among RunWithOutputFile's `written`.
  std::string WrittenAs() const;
  // A path by which this process reads it, wherever it is now.
  std::filesystem::path ReadAs() const;
  // Renames it to `target_name` in its folder, once it is known to be the
  // file this run made and the folder to be still where its name leads.
  // "" when it is in place, else why not (it is then still partial).
  std::string PutInPlace(const std::string& target_name);
  // Removes it, when it is still partial and the file this run made.
  void Remove();
  // On POSIX its descriptor, which the run that writes it inherits; -1 on
  // Windows, where ImageMagick writes it by its path.
  std::intptr_t Handle() const { return handle_; }

 private:
  const HeldFolder* folder_ = nullptr;
  std::string name_;
  std::intptr_t handle_ = -1;  // POSIX: its descriptor
};

// Why a copy was not put in place when its folder's name no longer leads
// to the folder held.
inline constexpr char kFolderMoved[] =
    "the copy's folder was moved or replaced during the run";

// Temporary files carry the id of the run that made them: a later run removes
// them only when that process has ended.
unsigned long CurrentProcessId();
bool ProcessIsRunning(unsigned long process_id);
// Whether that process is running and may be an adapter (convert.exe or
// mogrify.exe): a process id taken again by another program says that the
// run which had it has ended. One whose program cannot be told may be one.
bool AdapterIsRunning(unsigned long process_id);

// How long a command line may be, in bytes, with room to spare: Windows
// takes 32767 characters, Linux far more.
std::size_t LongestCommandLine();

// How many partial copies one ImageMagick run may have open at once, with
// one such run per core: on POSIX each is a descriptor (the limit raised
// to the most that the system allows); a batch takes no more sources.
std::size_t MostCopiesPerRun();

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
// `output`, and its standard error collected; the partial copies `written`,
// which the command names by their WrittenAs(), are open to it. Ends the
// tool early when a stop was requested or its time is up.
ToolRun RunWithOutputFile(const std::vector<std::string>& command,
                          const std::filesystem::path& output, const TimeLimit& limit = {},
                          const std::vector<const PartialCopy*>& written = {});

// Runs `command` as RunWithOutputFile does, its standard output written
// into `copy`.
ToolRun RunIntoCopy(const std::vector<std::string>& command, const PartialCopy& copy,
                    const TimeLimit& limit = {});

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

// Appends `line` to the file that PIXSHRINK_NOTES names (Pixshrink's own,
// for what a run's last lines say), only where that is an absolute path to
// a plain file that exists: nothing is created and no link or reparse point
// is followed. A missing or unusable variable says nothing.
// os_posix_notes.cpp, os_windows_notes.cpp.
void AppendToNotesFile(const std::string& line);
bool NotesFileGiven();
[[noreturn]] void EndAsStopped();

}  // namespace adapter_os
