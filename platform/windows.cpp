// Windows binding of the platform operations: the system's own command
// interpreter, console and folders, with paths used as written.
#include <conio.h>
#include <direct.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform.h"

namespace platform {

int RunCommand(const std::string& command_line) {
  std::cout.flush();
  std::fflush(stdout);
  return std::system(command_line.c_str());
}

bool ChangeDirectory(const std::string& path) { return _chdir(path.c_str()) == 0; }

std::string CurrentDirectory() {
  char* path = _getcwd(nullptr, 0);
  if (path == nullptr) return ".";
  std::string result = path;
  std::free(path);
  return result;
}

// The console itself holds back the second code of a two-code key.
int ReadKey(PendingKey& /*pending*/) {
  std::cout.flush();
  if (!_isatty(_fileno(stdin))) {
    for (;;) {
      const int c = std::cin.get();
      if (c == std::char_traits<char>::eof()) return -1;
      if (c != '\r' && c != '\n') return c;
    }
  }
  return _getch();
}

void ClearScreen() { RunCommand("cls"); }

void PauseForKey() { RunCommand("pause"); }

std::string HostPath(const std::string& windows_path) { return windows_path; }

bool NamesIgnoreCase() { return true; }

std::string HostPathToRead(const std::string& windows_path) { return windows_path; }

namespace {

std::string LastErrorText() {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, GetLastError(), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string message = text != nullptr ? text : "unknown error";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

bool ReplaceFileWithText(const std::string& host_path, const std::string& text,
                         std::string& error) {
  const std::string temporary = host_path + ".saving";
  std::FILE* file = std::fopen(temporary.c_str(), "w");  // text mode: CR LF line ends
  if (file == nullptr) {
    error = "cannot create " + temporary;
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    error = "cannot write " + temporary;
    return false;
  }
  if (!MoveFileExA(temporary.c_str(), host_path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastErrorText();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
