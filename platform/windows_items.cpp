// What Pixshrink asks of Windows about its dropped items before it runs any
// command for them: which are folders it can enter, and whether ImageMagick
// is there at all.
#include <windows.h>

#include <vector>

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

std::wstring Hex4(unsigned value) {
  std::wstring digits;
  for (int shift = 12; shift >= 0; shift -= 4) {
    digits += L"0123456789abcdef"[(value >> shift) & 0xF];
  }
  return digits;
}

// ImageMagick's own program, as its version resource names its product: a
// user may have put ImageMagick 6's convert.exe and mogrify.exe where the
// adapter was, and they need no other ImageMagick.
bool IsImageMagicksOwnTool(const std::wstring& program) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  std::vector<char> information(size);
  if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, information.data())) {
    return false;
  }
  void* block = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(information.data(), L"\\VarFileInfo\\Translation", &block, &bytes)) {
    return false;
  }
  const WORD* translations = static_cast<const WORD*>(block);  // language, code page, ...
  for (UINT i = 0; i + 1 < bytes / sizeof(WORD); i += 2) {
    const std::wstring key = L"\\StringFileInfo\\" + Hex4(translations[i]) +
                             Hex4(translations[i + 1]) + L"\\ProductName";
    void* product = nullptr;
    UINT length = 0;
    if (VerQueryValueW(information.data(), key.c_str(), &product, &length) && length > 0 &&
        std::wstring(static_cast<const wchar_t*>(product), length).find(L"ImageMagick") !=
            std::wstring::npos) {
      return true;
    }
  }
  return false;
}

// A current directory holds at most MAX_PATH - 2 characters and its backslash.
constexpr std::size_t kLongestCurrentFolder = MAX_PATH - 2;

}  // namespace

FolderEntry EnterFolder(const std::string& path, std::string& why) {
  // No name holds a quote. One typed as "C:\my pics\" b.png reaches a
  // program as the one item C:\my pics" b.png: the backslash kept the quote.
  const std::size_t quote = path.find('"');
  if (quote != std::string::npos) {
    std::string typed = path.substr(0, quote);
    while (!typed.empty() && (typed.back() == '\\' || typed.back() == ' ')) typed.pop_back();
    why = "no file or folder has a \" in its name: Windows read the typed items as one, since "
          "a backslash just before a closing quote keeps the quote; type a folder without its "
          "last backslash, as \"" + typed + "\"";
    return FolderEntry::kNoSuchName;
  }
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
  // Run from the unpacked folder before installing: the tools are not there yet.
  for (const wchar_t* tool : {L"convert.exe", L"mogrify.exe"}) {
    if (IsFile(adapter_folder + tool)) continue;
    return "Pixshrink is not installed yet: " + Utf8(adapter_folder + tool) +
           " was not found; no copies made. Please run installer.exe from the folder that "
           "Pixshrink came in first, then drop the items again.";
  }
  if (FindImageMagick(adapter_folder).found() ||
      (IsImageMagicksOwnTool(adapter_folder + L"convert.exe") &&
       IsImageMagicksOwnTool(adapter_folder + L"mogrify.exe"))) {
    return {};
  }
  return ImageMagickNotFoundText(adapter_folder);
}

}  // namespace platform
