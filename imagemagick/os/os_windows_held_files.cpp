// Files held while they are copied, on Windows: the folder's entry (the
// link itself, when it is one) and what it leads to are kept open without
// leave to delete, move or write them, so that nobody can put anything in
// their place while ImageMagick reads them by their names.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

#include <utility>

#include "folder_links.h"
#include "os.h"
#include "os_windows_paths.h"

namespace fs = std::filesystem;

namespace adapter_os {

struct HeldFiles::Held {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

HeldFiles::HeldFiles(fs::path folder) : folder_(std::move(folder)) {}

HeldFiles::~HeldFiles() {
  for (const Held& held : held_) CloseHandle(held.handle);
}

namespace {

std::string WhyNotHeld(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
  return "cannot be read here (" +
         std::error_code(static_cast<int>(error), std::system_category()).message() + ")";
}

// Others may read it too (ImageMagick does), nothing more.
HANDLE OpenForHolding(const fs::path& path, DWORD flags) {
  return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

}  // namespace

fs::path HeldFiles::Hold(const std::string& name, std::string& problem) {
  const fs::path path = NativePath(name);
  const HANDLE entry = OpenForHolding(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (entry == INVALID_HANDLE_VALUE) {
    problem = WhyNotHeld(GetLastError());
    return {};
  }
  held_.push_back({entry});
  BY_HANDLE_FILE_INFORMATION entry_info{};
  if (!GetFileInformationByHandle(entry, &entry_info)) {
    problem = WhyNotHeld(GetLastError());
    return {};
  }
  if ((entry_info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  // A link: what it leads to now, held the same way, must be within the folder.
  const HANDLE target = OpenForHolding(path, 0);
  if (target == INVALID_HANDLE_VALUE) {
    problem = WhyNotHeld(GetLastError());
    return {};
  }
  held_.push_back({target});
  std::error_code error;
  const fs::path final_path = FinalPathOf(target, error);
  if (error || !IsWithinFolder(folder_, final_path)) {
    problem = kLinkOutsideReason;
    return {};
  }
  return path;
}

// Held without leave to delete or move it: it keeps its name.
bool HeldFiles::Replaced(const std::string&) const { return false; }

}  // namespace adapter_os
