// Windows binding of the platform's file operations, beside posix_files.cpp:
// the settings replaced whole, read-only files and files that are no copy
// told, the run's own temporary folder.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "copy_mark.h"
#include "platform.h"
#include "windows_files.h"
#include "windows_text.h"

namespace platform {

namespace {

std::string LastErrorText() {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, GetLastError(), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message = text != nullptr ? Utf8(text) : "unknown error";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

bool HoldsOtherThanCopy(const std::string& path) {
  const std::wstring full = ExtendedPath(Wide(path));
  const DWORD attributes = GetFileAttributesW(full.c_str());
  // Only a file seen is held: a name that cannot be looked at (past 255
  // units, a folder denied) is left to the adapter, whose check says why
  // that copy cannot be made.
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return true;
  std::ifstream in(std::filesystem::path(full), std::ios::binary);
  return !HoldsCopyMark(in);
}

bool IsReadOnlyFile(const std::string& host_path) {
  const DWORD attributes = GetFileAttributesW(Wide(host_path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The system's own ANSI code page: this program's manifest makes its own
// code page UTF-8, which is just what a file that is no UTF-8 was not.
std::string AnsiTextToUtf8(const std::string& bytes) {
  DWORD code_page = 0;
  const int asked = GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT,
                                    LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                    reinterpret_cast<LPWSTR>(&code_page),
                                    sizeof code_page / sizeof(wchar_t));
  if (asked == 0 || code_page == 0 || code_page == CP_UTF8) code_page = 1252;
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data(), size);
  return Utf8(wide);
}

// The settings are replaced whole, as on POSIX: written under a name of this
// save's own (never a file of the user's), flushed to the disk, then moved
// over the old file in one step.
bool ReplaceFileWithText(const std::string& host_path, const std::string& text,
                         std::string& error) {
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = host_path + ".saving-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(attempt);
    file = CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = "CreateFileW " + temporary + ": " + LastErrorText();
    return false;
  }
  std::string lines;  // CR LF line ends, as Windows editors write them
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  DWORD written = 0;
  const char* call = nullptr;
  if (!WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) ||
      written != lines.size()) {
    call = "WriteFile";
  } else if (!FlushFileBuffers(file)) {
    call = "FlushFileBuffers";
  }
  if (call != nullptr) error = std::string(call) + " " + temporary + ": " + LastErrorText();
  if (!CloseHandle(file) && call == nullptr) {
    call = "CloseHandle";
    error = "CloseHandle " + temporary + ": " + LastErrorText();
  }
  if (call == nullptr && !MoveFileExW(Wide(temporary).c_str(), Wide(host_path).c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    call = "MoveFileExW";
    error = LastErrorText();
  }
  if (call != nullptr) {
    DeleteFileW(Wide(temporary).c_str());
    return false;
  }
  return true;
}

std::string MakeOwnTemporaryFolder(std::string& error) {
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temporary);
  if (n == 0 || n > MAX_PATH) {
    error = "GetTempPathW: " + LastErrorText();
    return {};
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring folder = std::wstring(temporary) + L"pixshrink-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(GetTickCount() + attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return Utf8(folder);
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = "CreateDirectoryW: " + LastErrorText();
  return {};
}

void RemoveOwnTemporaryFolder(const std::string& folder) {
  const std::wstring path = Wide(folder);
  WIN32_FIND_DATAW entry{};
  const HANDLE found = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (found != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") DeleteFileW((path + L"\\" + name).c_str());
    } while (FindNextFileW(found, &entry));
    FindClose(found);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace platform
