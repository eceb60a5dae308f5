// Windows binding of the platform operations: the system's own command
// interpreter (windows_commands.cpp), console and folders, with paths used
// as written. Text is UTF-8 here and UTF-16 in every call to Windows.
#include <conio.h>
#include <direct.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <iostream>

#include "platform.h"
#include "scripted_keys.h"
#include "windows_files.h"
#include "windows_text.h"

namespace platform {

bool ChangeDirectory(const std::string& path) { return _wchdir(Wide(path).c_str()) == 0; }

std::string CurrentDirectory() {
  wchar_t* path = _wgetcwd(nullptr, 0);
  if (path == nullptr) return ".";
  const std::string result = Utf8(path);
  std::free(path);
  return result;
}

// The console itself holds back the second code of a two-code key.
int ReadKey(PendingKey& /*pending*/) {
  std::cout.flush();
  if (!_isatty(_fileno(stdin))) return ReadScriptedKey(std::cin);
  return _getch();
}

void ClearScreen() { RunCommand("cls"); }

void PauseForKey() { RunCommand("pause"); }

std::string HostPath(const std::string& windows_path) { return windows_path; }

std::string HostPathToRead(const std::string& windows_path) { return windows_path; }

// Explorer starts a console program in a console of its own; started from
// cmd it shares cmd's, and the console's process list counts cmd too.
bool HasWindowOfItsOwn() {
  DWORD mode = 0;
  DWORD processes[2];
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleProcessList(processes, 2) == 1;
}

// Windows ends every program of the console at Ctrl+C, as it always has.
void WatchForStop() {}

bool StopRequested() { return false; }

bool EndedByStop(int status) { return static_cast<unsigned>(status) == 0xC000013AU; }

// A crash ends a program with an NTSTATUS error code (0xC0000005 for an
// access violation); one ended from outside says nothing of it.
std::string AbnormalEnd(int status) {
  const unsigned code = static_cast<unsigned>(status);
  if (code < 0xC0000000U || EndedByStop(status)) return {};
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", code);
  return std::string("ended with Windows error ") + text;
}

void EndAsStopped() { ExitProcess(0xC000013AU); }

// The console window closing is the sign there that every copy was made.
void ShowDesktopNotification(const std::string& /*summary*/, const std::string& /*body*/) {}

void SetWindowTitle(const std::string& title) { SetConsoleTitleW(Wide(title).c_str()); }

// The installer puts the shortcut on the desktop here; there are no file
// manager scripts to link.
int PlaceDesktopLauncher() {
  std::cout << "installer.exe puts the Pixshrink shortcut on the desktop." << std::endl;
  return 1;
}

int RemoveDesktopLauncher() {
  std::cout << "installer.exe puts the Pixshrink shortcut on the desktop; delete it there."
            << std::endl;
  return 1;
}

}  // namespace platform
