// What Pixshrink asks of Windows about its dropped items before it runs any
// command for them: which are folders it can enter, and whether ImageMagick
// is there at all.
#include <windows.h>

#include "platform.h"
#include "windows_files.h"
#include "windows_imagemagick.h"
#include "windows_text.h"

namespace platform {

namespace {

std::wstring CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  folder.resize(GetCurrentDirectoryW(size, folder.data()));
  return folder;
}

// A full path as a current directory takes it: without "\\?\".
std::wstring WithoutPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The 8.3 name of a folder whose long path no current directory can hold; ""
// when the volume keeps no short names.
std::wstring ShortPath(const std::wstring& path) {
  const std::wstring extended = ExtendedPath(path);
  const DWORD size = GetShortPathNameW(extended.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring short_path(size, L'\0');
  short_path.resize(GetShortPathNameW(extended.c_str(), short_path.data(), size));
  return WithoutPrefix(short_path);
}

// A current directory holds at most MAX_PATH - 2 characters and its backslash.
constexpr std::size_t kLongestCurrentFolder = MAX_PATH - 2;

}  // namespace

FolderEntry EnterFolder(const std::string& path, std::string& why) {
  const std::wstring folder = Wide(path);
  // Windows makes "C:\pics\con.jpg" the console itself, and reading it would
  // wait for typing; the full path tells.
  if (ExtendedPath(folder).rfind(L"\\\\.\\", 0) == 0) return FolderEntry::kDevice;
  if (folder.empty() || !IsFolder(folder)) return FolderEntry::kNotAFolder;
  const std::wstring before = CurrentFolder();
  std::wstring entered = WithoutPrefix(ExtendedPath(folder));
  if (entered.size() > kLongestCurrentFolder) {
    entered = ShortPath(folder);
    if (entered.empty() || entered.size() > kLongestCurrentFolder) {
      why = "its path is longer than Windows allows for a current folder (" +
            std::to_string(kLongestCurrentFolder) +
            " characters) and it has no short (8.3) path that fits";
      return FolderEntry::kCannotEnter;
    }
  }
  if (!SetCurrentDirectoryW(entered.c_str())) {
    why = "it cannot be entered (Windows error " + std::to_string(GetLastError()) + ")";
    return FolderEntry::kCannotEnter;
  }
  if (!IsSameFile(L".", folder)) {
    SetCurrentDirectoryW(before.c_str());
    why = "Windows entered another folder for it";
    return FolderEntry::kCannotEnter;
  }
  return FolderEntry::kEntered;
}

std::string MissingImageMagick(const std::string& install_dir) {
  const std::wstring adapter_folder = Wide(install_dir);
  return FindImageMagick(adapter_folder).found() ? std::string()
                                                 : ImageMagickNotFoundText(adapter_folder);
}

}  // namespace platform
