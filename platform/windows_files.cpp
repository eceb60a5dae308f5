/*
 * Tells apart the files and folders that paths lead to by what Windows reports for them rather
 * than by their names. ExtendedPath turns each path into the "\\?\" full form before IdentityOf
 * and AttributesOf query it. IsSameFile compares the volume serial number and file index that
 * IdentityOf reads from an open handle, so two different names for one file match. IsFolder and
 * IsFile read only the attributes.
 */
#include "windows_files.h"

#include <windows.h>

#include "platform.h"
#include "windows_text.h"

namespace platform {

namespace {

// Volume serial number and the file index in its two halves; together they single out one file on
// one volume.
struct Identity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
};

bool IdentityOf(const std::wstring& path, Identity& identity) {
  // Backup semantics open folders too; no access right is needed for this.
  const HANDLE handle = CreateFileW(ExtendedPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  // On failure the identity is still filled, from the zeroed structure, but false is returned, so
  // IsSameFile never compares it.
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
              information.nFileIndexLow};
  return known;
}

DWORD AttributesOf(const std::wstring& path) {
  return GetFileAttributesW(ExtendedPath(path).c_str());
}

}  // namespace

std::wstring ExtendedPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  // Asked with no buffer, the call gives the size including the terminator; the second call gives
  // the length without it, so the resize drops the terminator (for "C:\a", 5 then 4).
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  // A UNC path "\\server\share\x" becomes "\\?\UNC\server\share\x".
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  Identity first;
  Identity second;
  // Both paths must open, so two missing paths are never the same file.
  return IdentityOf(a, first) && IdentityOf(b, second) && first.volume == second.volume &&
         first.high == second.high && first.low == second.low;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  return IsSameFile(Wide(a), Wide(b));
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace platform
