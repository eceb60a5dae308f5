/*
 * Appends lines to a notes file named by the PIXSHRINK_NOTES environment variable, but only when
 * that variable holds an absolute drive or share path. NotesPath reads the variable again on every
 * call, so NotesFileGiven and AppendToNotesFile each see its current value.
 */
#include <windows.h>

#include <string>

#include "os.h"

namespace adapter_os {

namespace {

// An absolute path: a drive's ("C:\...") or a share's ("\\server\...").
std::wstring NotesPath() {
  // Asked with no buffer, the call returns the size needed, counting the terminating null.
  const DWORD size = GetEnvironmentVariableW(L"PIXSHRINK_NOTES", nullptr, 0);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"PIXSHRINK_NOTES", &path[0], size);
  // A length at or above `size` means the variable grew between the two calls, and it is then
  // taken as not given rather than read cut short.
  if (length == 0 || length >= size) return {};
  path.resize(length);
  // Example: "C:\notes.txt" passes as a drive path, while "C:notes.txt" does not, since path[2] is
  // 'n'.
  const bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  const bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
  return drive || share ? path : std::wstring();
}

}  // namespace

bool NotesFileGiven() { return !NotesPath().empty(); }

void AppendToNotesFile(const std::string& line) {
  const std::wstring path = NotesPath();
  if (path.empty()) return;
  // An existing file only, the entry itself rather than where a reparse
  // point leads.
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // A missing file or one that cannot be opened drops the line without a word.
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION information{};
  // Only a plain disk file takes the line; a reparse point, a folder, or a pipe or console is left
  // unwritten.
  if (GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
      GetFileType(file) == FILE_TYPE_DISK) {
    DWORD written = 0;
    // FILE_APPEND_DATA puts each write at the end, and a short or failed write is not reported.
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  CloseHandle(file);
}

}  // namespace adapter_os
