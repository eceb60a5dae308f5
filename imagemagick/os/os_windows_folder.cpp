// Windows side of the adapter, the folders copies go into: held by a handle
// that shares no deletion, so that nobody can rename or remove the folder
// while copies go into it, and each copy's final path checked before it is
// moved into place. ImageMagick writes the copies by their paths.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

#include "os.h"
#include "windows_files.h"

namespace fs = std::filesystem;

namespace adapter_os {

namespace {

std::string WindowsErrorText() { return "Windows error " + std::to_string(GetLastError()); }

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring Extended(const fs::path& path) { return platform::ExtendedPath(path.wstring()); }

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// Whether `path` (links followed) leads to the file or folder open as `held`.
bool Leads(const fs::path& path, HANDLE held) {
  const HANDLE named = CreateFileW(Extended(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = SameFile(named, held);
  CloseHandle(named);
  return same;
}

// The final path of an open file, "C:\..." or "\\server\..."; empty when
// the system cannot tell it (wine past MAX_PATH).
std::wstring FinalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    size = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                     VOLUME_NAME_DOS);
    if (size < path.size()) break;
    path.resize(size + 1);
  }
  if (size == 0 || size >= path.size()) return {};
  path.resize(size);
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

bool SamePathText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

HeldFolder::~HeldFolder() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

std::string HeldFolder::Open(const fs::path& name) {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  name_ = name;
  std::error_code error;
  const fs::path resolved = ResolvedFolder(name, error);
  if (error) return "where it leads cannot be told (" + error.message() + ")";
  // Read access that shares no deletion: while it is held, nobody can
  // rename or remove the folder. The folder itself, not a link at its place.
  const HANDLE folder =
      CreateFileW(Extended(resolved).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return "it cannot be opened (" + WindowsErrorText() + ")";
  if (!Leads(name, folder)) {
    CloseHandle(folder);
    return "it was moved or replaced while it was opened";
  }
  handle_ = reinterpret_cast<std::intptr_t>(folder);
  full_path_ = resolved;
  return {};
}

// Held, the folder keeps its path.
fs::path HeldFolder::FullPath(std::error_code& error) const {
  error.clear();
  return full_path_;
}

fs::path HeldFolder::Reach() const { return full_path_; }

bool HeldFolder::StillNamed() const { return handle_ != -1 && Leads(name_, AsHandle(handle_)); }

// Written by their paths: no handle is held for them.
std::size_t MostCopiesPerRun() { return static_cast<std::size_t>(-1); }

PartialCopy::PartialCopy(PartialCopy&& other) noexcept
    : folder_(other.folder_), name_(std::move(other.name_)), handle_(other.handle_) {
  other.folder_ = nullptr;
  other.handle_ = -1;
}

PartialCopy& PartialCopy::operator=(PartialCopy&& other) noexcept {
  if (this != &other) {
    Remove();
    folder_ = other.folder_;
    name_ = std::move(other.name_);
    handle_ = other.handle_;
    other.folder_ = nullptr;
    other.handle_ = -1;
  }
  return *this;
}

// Hidden, so that what a killed run leaves stays out of sight until the next
// run in that folder removes it. Its access rules are the folder's, as for
// any new file there; `source` has no bits to give.
std::string PartialCopy::Create(const HeldFolder& folder, const std::string& name,
                                const fs::path&, bool& taken) {
  Remove();
  const HANDLE file = CreateFileW(Extended(folder.full_path_ / fs::u8path(name)).c_str(),
                                  GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    taken = failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS;
    return "cannot create a file there (Windows error " + std::to_string(failure) + ")";
  }
  CloseHandle(file);
  taken = false;
  folder_ = &folder;
  name_ = name;
  return {};
}

std::string PartialCopy::WrittenAs() const {
  return (folder_->full_path_ / fs::u8path(name_)).u8string();
}

fs::path PartialCopy::ReadAs() const { return folder_->full_path_ / fs::u8path(name_); }

std::string PartialCopy::PutInPlace(const std::string& target_name) {
  if (folder_ == nullptr) return "it was not made";
  if (!folder_->StillNamed()) return kFolderMoved;
  const fs::path partial = ReadAs();
  // Its final path, read from the file itself, is in the folder held.
  const HANDLE file = CreateFileW(Extended(partial).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "its partial file is gone (" + WindowsErrorText() + ")";
  BY_HANDLE_FILE_INFORMATION information{};
  const std::wstring final_path = FinalPathOf(file);
  const bool plain = GetFileInformationByHandle(file, &information) &&
                     (information.dwFileAttributes &
                      (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
  // Where the system cannot tell the final path, the folder held (which
  // cannot move) is where the partial name leads.
  const bool here = final_path.empty() || SamePathText(final_path, partial.wstring());
  std::string problem;
  if (!plain || !here) {
    problem = "its partial file was replaced by another";
  } else if (!MoveFileExW(Extended(partial).c_str(),
                          Extended(folder_->full_path_ / fs::u8path(target_name)).c_str(),
                          MOVEFILE_REPLACE_EXISTING)) {
    problem = WindowsErrorText();
  }
  CloseHandle(file);
  if (problem.empty()) folder_ = nullptr;
  return problem;
}

void PartialCopy::Remove() {
  if (folder_ == nullptr) return;
  DeleteFileW(Extended(ReadAs()).c_str());
  folder_ = nullptr;
}

}  // namespace adapter_os
