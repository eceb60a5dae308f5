// The host operations both programs need, one implementation file per OS:
// posix.cpp beside windows.cpp. Everything else is portable code over strings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The program's arguments after its own name, as UTF-8 text.
std::vector<std::string> Arguments(int argc, char* argv[]);

// Makes the console show and read UTF-8 text, the text of every name here.
void UseUtf8Console();

// Opens the null device in place of a closed standard stream (a script's
// `>&-` or `<&-`), so that no file opened later takes its number and no
// program started later lacks it.
void OpenClosedStandardStreams();

// Runs one command line through the command interpreter, in the current
// directory and on the shared console, and waits for it. Returns its status.
int RunCommand(const std::string& command_line);

// From now on a stop (Ctrl+C, the terminal closing, a request to end) is
// noted instead of ending the program at once, and passed on to the command
// under way, so that it can say what it kept.
void WatchForStop();
bool StopRequested();
// Whether a command's status says that a stop ended it.
bool EndedByStop(int status);
// How a command ended when it neither ended by itself nor by a stop: killed
// or crashed ("ended by signal 9, Killed"); "" otherwise.
std::string AbnormalEnd(int status);
// Ends the program as the stop would have (a shell sees 130 for Ctrl+C).
[[noreturn]] void EndAsStopped();

// Makes `path` the current directory. On failure the current directory stays.
bool ChangeDirectory(const std::string& path);

// What entering a dropped item found.
enum class FolderEntry {
  kEntered,     // a folder, now the current directory
  kNotAFolder,  // a file, or nothing at all: a file item
  kDevice,      // a device name (CON, AUX, NUL, ...) wherever it lies: no file at all
  kCannotEnter, // a folder that cannot be the current directory (`why` says why)
  kNoSuchName,  // no file or folder can have this name (`why` says why)
};

// Enters `path` when it is a folder: its attributes say so and the folder
// entered is that very folder (not wherever a device name or an over-long
// path led). Otherwise the current directory stays.
FolderEntry EnterFolder(const std::string& path, std::string& why);

// One line, when the ImageMagick tools in `install_dir` can make no copy
// because ImageMagick itself is missing: where it was looked for and what to
// install. "" when they can work.
std::string MissingImageMagick(const std::string& install_dir);

// The current directory, so that batch mode can come back to it.
std::string CurrentDirectory();

// Whether both paths lead to one and the same existing file, however they are
// spelt (links to folders, case on a disk that ignores it, "..").
bool IsSameFile(const std::string& a, const std::string& b);

// Whether something is at `path` that no copy may replace: anything but a
// regular file with the copies' mark (copy_mark.h), such as the user's own
// photo of that name, a link or a folder. False when nothing can be seen
// there (no such file, or a name that cannot be looked at).
bool HoldsOtherThanCopy(const std::string& path);

// A key code that a two-code key press (arrows, function keys) holds back
// for the next call. Owned by the caller, so nothing lives in globals.
struct PendingKey {
  int code = -1;
};

// One key press, no echo, no Enter: its code, a lead code (0 or 224) whose
// second code comes on the next call, or -1 when no key can ever come.
int ReadKey(PendingKey& pending);

void ClearScreen();
void PauseForKey();

// Where a Windows path of ours lives on this host. The identity on Windows;
// elsewhere the install and desktop folders are mapped to the user's folders.
// This is where writes go.
std::string HostPath(const std::string& windows_path);

// As HostPath, for reading: elsewhere than on Windows, a file that the user's
// install folder lacks is read from the folder that holds the running program,
// so that a shared, read-only install works without a copy per user.
std::string HostPathToRead(const std::string& windows_path);

// Whether the file at `host_path` is marked read-only (for this user), so
// that a save must leave it alone.
bool IsReadOnlyFile(const std::string& host_path);

// Text that is not UTF-8, read as the system's legacy 8-bit code page (what
// editors call "ANSI"; Windows-1252 where the system has none), as UTF-8.
std::string AnsiTextToUtf8(const std::string& bytes);

// Replaces the file at `host_path` with `text` (written as text) through a
// temporary file and a rename, so a failed write never leaves a truncated
// file behind. On failure `error` says why and the old file is untouched.
bool ReplaceFileWithText(const std::string& host_path, const std::string& text,
                         std::string& error);

// A new, empty folder of this process's own among the system's temporary
// files, for a file that a command writes under a fixed name, so that no
// file of the user's of that name is touched; "" (and why) when none can be
// made.
std::string MakeOwnTemporaryFolder(std::string& error);

// Removes that folder and whatever was left in it.
void RemoveOwnTemporaryFolder(const std::string& folder);

// A new, empty file of this process's own among the system's temporary
// files (created exclusively, open to this user alone), for the commands it
// runs to write notes in; its absolute path, or "" (and why) when none can be
// made. Where a stop ends the program at once (Windows), the stop removes it;
// elsewhere the caller removes it before EndAsStopped.
std::string MakeOwnTemporaryFile(std::string& error);

// Up to `most` bytes of that file ("" when it cannot be read).
std::string ReadOwnTemporaryFile(const std::string& path, std::size_t most);

// Removes that file.
void RemoveOwnTemporaryFile(const std::string& path);

// Sets the variable `name` to `value` for every command run from now on;
// an empty `value` removes it, so that none comes from outside.
void SetCommandsEnvironment(const std::string& name, const std::string& value);

// Whether this run has a window of its own that closes as soon as it ends:
// started from the desktop (its launcher, a file manager's action, or on
// Windows a console window of its own), not from a terminal or a script.
bool HasWindowOfItsOwn();

// Tells the desktop that the run is done, as a notification with `summary`
// and `body` (plain text); nothing where the desktop has no notification
// service or it cannot be reached. Used only for a window of its own.
void ShowDesktopNotification(const std::string& summary, const std::string& body);

// Names that window, instead of the program's path (or "env").
void SetWindowTitle(const std::string& title);

// Puts the desktop launcher on the user's desktop and links the file-manager
// script into the script folders of Nautilus and Caja, saying where. Returns
// the exit status.
int PlaceDesktopLauncher();

// Takes away what PlaceDesktopLauncher placed, and only that: a launcher or
// link of the same name that it did not make stays. Says what went. Returns
// the exit status: 1 when something of its own could not be removed.
int RemoveDesktopLauncher();

}  // namespace platform
