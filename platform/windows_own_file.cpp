// Windows binding of the run's own temporary file, which the commands it
// runs find through their environment and write notes in.
#include <windows.h>

#include <string>

#include "platform.h"
#include "windows_files.h"
#include "windows_text.h"

namespace platform {

// The buffer takes MAX_PATH characters and the terminator; GetTempPathW returns the length without
// the terminator, or the size it would need, so a result above MAX_PATH means the folder did not
// fit.
std::string MakeOwnTemporaryFile(std::string& error) {
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temporary);
  if (n == 0 || n > MAX_PATH) {
    error = "GetTempPathW failed (Windows error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  // The user's own temporary folder keeps others out; CREATE_NEW never opens
  // a file that someone else put there.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // The name joins the process id and the tick count; adding the attempt gives each retry a new
    // name even within one clock tick, for at most 100 tries.
    const std::wstring path = std::wstring(temporary) + L"pixshrink-notes-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount() + attempt) + L".txt";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      // The handle is closed at once: the file stays empty for the commands to write, and only its
      // path is returned.
      CloseHandle(file);
      if (!RemoveWhenStopped(path)) {
        DeleteFileW(path.c_str());
        error = "SetConsoleCtrlHandler failed (Windows error " + std::to_string(GetLastError()) +
                ")";
        return {};
      }
      return Utf8(path);
    }
    // Only a name clash is worth another try; any other failure ends the loop, and its error code
    // goes into the message below.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error = "CreateFileW failed (Windows error " + std::to_string(GetLastError()) + ")";
  return {};
}

std::string ReadOwnTemporaryFile(const std::string& path, std::size_t most) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  // Reading goes on in 4096-byte chunks until `most` bytes are held or the file ends, so it can
  // overshoot: with `most` 5000 it holds 8192, then trims to 5000.
  while (text.size() < most && ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    text.append(buffer, n);
  }
  CloseHandle(file);
  if (text.size() > most) text.resize(most);
  return text;
}

void RemoveOwnTemporaryFile(const std::string& path) {
  RemoveWhenStopped(L"");
  DeleteFileW(Wide(path).c_str());
}

void SetCommandsEnvironment(const std::string& name, const std::string& value) {
  // An empty value passes null, which removes the variable from the environment instead of setting
  // it to an empty text.
  SetEnvironmentVariableW(Wide(name).c_str(), value.empty() ? nullptr : Wide(value).c_str());
}

}  // namespace platform
