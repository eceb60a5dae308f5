/*
 * Looks for an ImageMagick install the adapter can run. It first checks for magick.exe beside the
 * adapter. It then tries each absolute PATH folder in order, then the registered BinPath under
 * HKLM and HKCU in the 64- and 32-bit views. In those folders, magick.exe (version 7) wins;
 * otherwise a folder with both convert.exe and mogrify.exe counts as version 6, unless it is
 * Windows' own folder or the adapter's. Every folder carries a trailing separator so that tool
 * names can be appended directly, and ImageMagickNotFoundText describes the same search order.
 */
#include "windows_imagemagick.h"

#include <windows.h>

#include <vector>

#include "windows_files.h"
#include "windows_text.h"

namespace platform {

namespace {

std::wstring WithBackslash(std::wstring folder) {
  // An empty folder stays empty, so a tool name appended to it becomes a relative name, which
  // ExtendedPath resolves against the current folder.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// Accepts "C:\x", "C:/x" and anything starting with "\\"; drive-relative "C:x" and relative
// entries fail, so PathFolders drops them.
bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         path.rfind(L"\\\\", 0) == 0;
}

// PATH as the interpreter reads it: entries split at ";", quotes removed.
std::vector<std::wstring> PathFolders() {
  std::vector<std::wstring> folders;
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return folders;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::wstring entry;
  bool quoted = false;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const wchar_t c = i < path.size() ? path[i] : L';';
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      if (IsAbsolute(entry)) folders.push_back(WithBackslash(entry));
      entry.clear();
    } else {
      entry += c;
    }
  }
  return folders;
}

std::wstring RegisteredFolder(HKEY root, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, L"SOFTWARE\\ImageMagick\\Current", 0, KEY_QUERY_VALUE | view, &key) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::wstring folder(MAX_PATH * 2, L'\0');
  // RegGetValueW takes and returns the size in bytes, not characters.
  DWORD size = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
  const LSTATUS read = RegGetValueW(key, nullptr, L"BinPath", RRF_RT_REG_SZ,
                                    nullptr, folder.data(), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return {};
  // Cuts the string at the value's terminating null, since the buffer is larger than the value.
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  return IsAbsolute(folder) ? WithBackslash(folder) : std::wstring();
}

std::vector<std::wstring> RegisteredFolders() {
  std::vector<std::wstring> folders;
  // Tried in this order: HKLM 64-bit, HKLM 32-bit, HKCU 64-bit, HKCU 32-bit. A folder listed twice
  // is harmless because the first hit returns.
  for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      const std::wstring folder = RegisteredFolder(root, view);
      if (!folder.empty()) folders.push_back(folder);
    }
  }
  return folders;
}

std::wstring SystemFolder(UINT (WINAPI* ask)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH] = {};
  const UINT n = ask(folder, MAX_PATH);
  // A result of 0 means failure, and one of MAX_PATH or more is the size that was needed; both
  // give an empty string, which IsForeignConvertFolder skips.
  return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

// Windows' own folders, and the adapter's: their convert.exe is not ImageMagick's.
bool IsForeignConvertFolder(const std::wstring& folder, const std::wstring& adapter_folder) {
  for (const std::wstring& own :
       {adapter_folder, SystemFolder(GetSystemDirectoryW), SystemFolder(GetSystemWindowsDirectoryW),
        SystemFolder(GetSystemWow64DirectoryW)}) {
    // Identities are compared, not names, so a differently spelled path to the same folder still
    // counts as foreign.
    if (!own.empty() && IsSameFile(folder, own)) return true;
  }
  return false;
}

// ImageMagick 7 first; then ImageMagick 6, whose two tools both lie there.
bool LookIn(const std::wstring& folder, const std::wstring& adapter_folder,
            ImageMagickInstall& install) {
  // magick.exe is accepted in any folder without the foreign-folder check; only convert.exe
  // clashes with Windows' own tool.
  if (IsFile(folder + L"magick.exe")) {
    install.magick = folder + L"magick.exe";
    return true;
  }
  if (IsFile(folder + L"convert.exe") && IsFile(folder + L"mogrify.exe") &&
      !IsForeignConvertFolder(folder, adapter_folder)) {
    install.version6_folder = folder;
    return true;
  }
  return false;
}

}  // namespace

ImageMagickInstall FindImageMagick(const std::wstring& adapter_folder) {
  ImageMagickInstall install;
  const std::wstring beside = WithBackslash(adapter_folder);
  // Beside the adapter, only magick.exe is looked for; a convert.exe there would be the adapter's
  // own.
  if (IsFile(beside + L"magick.exe")) {
    install.magick = beside + L"magick.exe";
    return install;
  }
  for (const std::wstring& folder : PathFolders()) {
    if (LookIn(folder, beside, install)) return install;
  }
  for (const std::wstring& folder : RegisteredFolders()) {
    if (LookIn(folder, beside, install)) return install;
  }
  // Nothing found: returned with neither magick nor version6_folder assigned.
  return install;
}

std::string ImageMagickNotFoundText(const std::wstring& adapter_folder) {
  // The message lists the folders in the order that FindImageMagick searches them, so the two must
  // change together.
  return "ImageMagick was not found: looked for magick.exe in " +
         Utf8(WithBackslash(adapter_folder)) +
         ", then for magick.exe (or convert.exe with mogrify.exe) on PATH and in the BinPath "
         "folder of SOFTWARE\\ImageMagick\\Current (HKLM and HKCU, 64- and 32-bit); no copies "
         "made. Please install ImageMagick 7 for Windows (imagemagick.org), then drop the items "
         "again.";
}

}  // namespace platform
