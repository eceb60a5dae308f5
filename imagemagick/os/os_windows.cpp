// Windows side of the adapter: names in UTF-8 throughout, paths, files and
// the installed ImageMagick. Starting it and the stop requests are in
// os_windows_process.cpp, console text in os_windows_console.cpp.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <thread>
#include <utility>

#include "child_environment.h"
#include "os.h"
#include "os_windows_paths.h"
#include "program_search.h"
#include "windows_command_line.h"
#include "windows_files.h"
#include "windows_imagemagick.h"
#include "windows_text.h"

namespace adapter_os {

namespace {

using platform::Utf8;
using platform::Wide;

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace

std::vector<std::string> Arguments(int, char*[]) {
  SetConsoleOutputCP(CP_UTF8);
  return platform::CommandLineArguments();
}

std::filesystem::path NativePath(const std::string& text) { return std::filesystem::u8path(text); }

std::string PathText(const std::filesystem::path& path) { return path.u8string(); }

namespace {

// Wine answers only for paths within MAX_PATH: a longer folder that is no
// link or junction itself is where its parent, resolved, says it is.
std::filesystem::path ResolvedThroughParent(const std::filesystem::path& path,
                                            std::error_code& error) {
  std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return {};
  if (!full.has_filename()) full = full.parent_path();  // the folder of "C:\a\."
  const DWORD attributes = GetFileAttributesW(platform::ExtendedPath(full.wstring()).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !full.has_relative_path()) {
    error = std::error_code(ERROR_MORE_DATA, std::system_category());
    return {};
  }
  const std::filesystem::path parent = ResolvedFolder(full.parent_path(), error);
  return error ? std::filesystem::path() : parent / full.filename();
}

}  // namespace

std::filesystem::path FinalPathOf(HANDLE handle, std::error_code& error) {
  // A path past MAX_PATH needs a larger buffer; some systems (wine) say so
  // by failing with ERROR_MORE_DATA instead of giving the size.
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD size = 0;
  DWORD failure = 0;
  for (;;) {
    size = GetFinalPathNameByHandleW(handle, final_path.data(),
                                     static_cast<DWORD>(final_path.size()), VOLUME_NAME_DOS);
    failure = GetLastError();
    const bool larger = size >= final_path.size() || (size == 0 && failure == ERROR_MORE_DATA);
    if (!larger || final_path.size() > 65536) break;
    final_path.resize(std::max<std::size_t>(size + 1, final_path.size() * 2));
  }
  if (size == 0 || size >= final_path.size()) {
    error = std::error_code(static_cast<int>(failure), std::system_category());
    return {};
  }
  final_path.resize(size);
  error.clear();
  // "\\?\C:\x" is "C:\x", "\\?\UNC\server\x" is "\\server\x".
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + final_path.substr(8);
  if (final_path.rfind(L"\\\\?\\", 0) == 0) return final_path.substr(4);
  return final_path;
}

std::filesystem::path ResolvedFolder(const std::filesystem::path& path, std::error_code& error) {
  // The folder opened, then asked for its path: links and junctions are
  // followed by the system itself, which a path's text cannot show.
  const HANDLE folder = CreateFileW(path.wstring().c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return {};
  }
  std::filesystem::path resolved = FinalPathOf(folder, error);
  CloseHandle(folder);
  if (error.value() == ERROR_MORE_DATA) return ResolvedThroughParent(path, error);
  return resolved;
}

namespace {

// Asked with the \\?\ prefix, which takes the name as it is: a plain
// path would mean the device for CON.jpg and lose a trailing dot.
// (The folder made absolute, not the name: that would change it the same way.)
DWORD EntryAttributes(const std::filesystem::directory_entry& entry) {
  std::error_code ignored;
  std::wstring literal = L"\\\\?\\" +
                         std::filesystem::absolute(entry.path().parent_path(), ignored).wstring() +
                         L"\\" + entry.path().filename().wstring();
  for (wchar_t& c : literal) c = c == L'/' ? L'\\' : c;
  return GetFileAttributesW(literal.c_str());
}

}  // namespace

bool IsLink(const std::filesystem::directory_entry& entry) {
  const DWORD attributes = EntryAttributes(entry);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsListedFile(const std::filesystem::directory_entry& entry) {
  const DWORD attributes = EntryAttributes(entry);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_HIDDEN |
                        FILE_ATTRIBUTE_SYSTEM)) == 0;
}

bool NameTooLong(const std::filesystem::path& file) {
  return file.filename().wstring().size() > 255;
}

bool WindowsNameRulesApply() { return true; }

// A console program gets no handle for a closed stream, and the files it
// opens never take that place: nothing to do.
void OpenClosedStandardStreams() {}

std::filesystem::path ShippedFileFolder() { return std::filesystem::path(ProgramFolder()); }

std::size_t TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::vector<std::string> ImageMagickCommand(const std::string& tool) {
  const platform::ImageMagickInstall install = platform::FindImageMagick(ProgramFolder());
  if (!install.magick.empty()) {
    if (tool == "convert") return {Utf8(install.magick)};
    return {Utf8(install.magick), tool};
  }
  if (!install.version6_folder.empty()) {
    return {Utf8(install.version6_folder + Wide(tool + ".exe"))};
  }
  return {};
}

std::string SetImageMagickEnvironment(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.push_back(Utf8(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& name : OutsideImageMagickSettings(entries)) {
    if (!SetEnvironmentVariableW(Wide(name).c_str(), nullptr)) {
      return "SetEnvironmentVariable(" + name + "): Windows error " + std::to_string(GetLastError());
    }
  }
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(size == 0 ? 0 : GetEnvironmentVariableW(L"PATH", path.data(), size));
  const std::wstring absolute = Wide(AbsoluteWindowsSearchPath(Utf8(path)));
  const std::pair<const wchar_t*, std::wstring> variables[] = {
      {L"MAGICK_CONFIGURE_PATH", folder.wstring()}, {L"MAGICK_TEMPORARY_PATH", folder.wstring()},
      {L"TMP", folder.wstring()}, {L"TEMP", folder.wstring()}, {L"PATH", absolute},
      // Where ImageMagick looks for the user's policies: the run's folder.
      {L"HOME", folder.wstring()}, {L"XDG_CONFIG_HOME", folder.wstring()},
      // Programs named without a folder are never looked for in the current one.
      {L"NoDefaultCurrentDirectoryInExePath", L"1"}};
  for (const auto& [name, value] : variables) {
    if (!SetEnvironmentVariableW(name, value.c_str())) {
      return "SetEnvironmentVariable(" + Utf8(name) + "): Windows error " +
             std::to_string(GetLastError());
    }
  }
  return {};
}

// Hidden, so that what a killed run leaves stays out of sight until the next
// run in that folder removes it.
bool CreateNewFile(const std::filesystem::path& path, std::string& error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot create a file there (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(file);
  return true;
}

std::size_t LongestCommandLine() { return kWindowsLongestCommandLine; }

unsigned CoresForUse() {
  DWORD_PTR allowed = 0;
  DWORD_PTR system = 0;
  unsigned cores = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system)) {
    for (; allowed != 0; allowed &= allowed - 1) ++cores;
  }
  return cores > 0 ? cores : std::max(1U, std::thread::hardware_concurrency());
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(unsigned long process_id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process_id));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

bool AdapterIsRunning(unsigned long process_id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     static_cast<DWORD>(process_id));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  bool adapter = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  std::wstring image(32768, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  if (adapter && QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
    image.resize(size);
    std::wstring name = image.substr(image.find_last_of(L"\\/") + 1);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    adapter = name == L"convert.exe" || name == L"mogrify.exe";
  }
  CloseHandle(process);
  return adapter;
}

}  // namespace adapter_os
