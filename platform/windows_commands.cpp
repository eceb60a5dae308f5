// RunCommand on Windows. The interpreter would expand %NAME% in a dropped
// path, even inside quotes, so only its own built-ins go through it; a
// program is started directly with the command text as its command line,
// exactly as the interpreter would have handed it over.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <iostream>

#include "platform.h"
#include "windows_files.h"
#include "windows_text.h"

namespace platform {

namespace {

// The command's first word as the interpreter reads it: quotes group.
std::wstring ProgramWord(const std::wstring& line) {
  std::size_t start = line.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  std::wstring word;
  bool quoted = false;
  for (std::size_t i = start; i < line.size(); ++i) {
    const wchar_t c = line[i];
    if (c == L'"') {
      quoted = !quoted;
    } else if (!quoted && (c == L' ' || c == L'\t')) {
      break;
    } else {
      word += c;
    }
  }
  return word;
}

bool IsBuiltIn(const std::wstring& word) {
  std::wstring name;
  for (const wchar_t c : word) name += static_cast<wchar_t>(std::towlower(c));
  for (const wchar_t* built_in : {L"mkdir", L"md", L"copy", L"set", L"del", L"erase", L"pause",
                                  L"cls", L"echo", L"cd", L"chdir", L"rmdir", L"rd", L"move",
                                  L"ren", L"rename", L"type", L"dir"}) {
    if (name == built_in) return true;
  }
  return false;
}

bool HasExtension(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  const std::size_t dot = path.rfind(L'.');
  return dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator);
}

// The file that the interpreter would start for `word`: the name itself, or
// with ".exe"; a bare name is looked for in the current folder, then on PATH.
std::wstring ProgramFile(const std::wstring& word) {
  if (word.find_first_of(L"\\/:") != std::wstring::npos) {
    if (HasExtension(word) && IsFile(word)) return word;
    return IsFile(word + L".exe") ? word + L".exe" : std::wstring();
  }
  std::wstring folders = L".";
  if (const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0)) {
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    folders += L";" + path;
  }
  std::wstring found(32768, L'\0');
  const DWORD n = SearchPathW(folders.c_str(), word.c_str(), L".exe",
                              static_cast<DWORD>(found.size()), found.data(), nullptr);
  if (n == 0 || n >= found.size()) return {};
  found.resize(n);
  return found;
}

bool IsBatchFile(const std::wstring& file) {
  if (file.size() < 4) return false;
  std::wstring extension = file.substr(file.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension == L".bat" || extension == L".cmd";
}

int RunThroughInterpreter(const std::wstring& line) { return _wsystem(line.c_str()); }

// A job that ends every process in it when its last handle closes: when
// Pixshrink ends, however it ends, the tool it started (and the ImageMagick
// that tool started) ends with it. Null when the system refuses one.
HANDLE NewJobEndingWithThisProcess() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// What the console handler must reach: the tool running now, whether a
// stop (Ctrl+C, Ctrl+Break, a closed window) came, and the run's own
// temporary file, which no stop may leave behind.
std::atomic<HANDLE> running_tool{nullptr};
std::atomic<bool> stop_came{false};
wchar_t file_for_stop[MAX_PATH + 64] = {};
std::atomic<bool> has_file_for_stop{false};

void RemoveFileForStop() {
  if (has_file_for_stop.exchange(false)) DeleteFileW(file_for_stop);
}

// The tool shares the console and gets the same event: it removes its
// partial copies and ends, and Pixshrink ends after it, so the job never
// kills it halfway. A closed window ends this process as soon as the
// handler returns: the handler waits for the tool first (Windows allows a
// few seconds).
BOOL WINAPI EndAfterTheTool(DWORD event) {
  stop_came = true;
  const HANDLE tool = running_tool;
  if (tool != nullptr && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    WaitForSingleObject(tool, 4000);
    RemoveFileForStop();
  }
  if (tool == nullptr) RemoveFileForStop();
  return tool != nullptr ? TRUE : FALSE;  // between tools: the usual end at once
}

bool StopHandlerInstalled() {
  static const bool handled = SetConsoleCtrlHandler(EndAfterTheTool, TRUE) != 0;
  return handled;
}

int StartAndWait(const std::wstring& file, std::wstring line) {
  if (!StopHandlerInstalled()) {
    std::fprintf(stderr, "SetConsoleCtrlHandler failed (Windows error %lu): a stop may leave a "
                 "partial copy to the next run.\n", GetLastError());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Not inherited: only this process holds the job open.
  const HANDLE job = NewJobEndingWithThisProcess();
  if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "%s could not be started (Windows error %lu).\n", Utf8(file).c_str(),
                 GetLastError());
    if (job != nullptr) CloseHandle(job);
    return 1;
  }
  // Put in the job before it runs, so that whatever it starts is in it too.
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    std::fprintf(stderr, "AssignProcessToJobObject failed (Windows error %lu): %s may outlive "
                 "Pixshrink.\n", GetLastError(), Utf8(file).c_str());
  }
  running_tool = process.hProcess;
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  running_tool = nullptr;
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  if (stop_came) {
    RemoveFileForStop();
    ExitProcess(STATUS_CONTROL_C_EXIT);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (job != nullptr) CloseHandle(job);
  return static_cast<int>(status);
}

}  // namespace

bool RemoveWhenStopped(const std::wstring& path) {
  has_file_for_stop = false;
  if (path.empty() || path.size() >= MAX_PATH + 64) return path.empty();
  path.copy(file_for_stop, path.size());
  file_for_stop[path.size()] = L'\0';
  has_file_for_stop = true;
  return StopHandlerInstalled();
}

int RunCommand(const std::string& command_line) {
  std::cout.flush();
  std::fflush(stdout);
  const std::wstring line = Wide(command_line);
  const std::wstring word = ProgramWord(line);
  if (word.empty() || IsBuiltIn(word)) return RunThroughInterpreter(line);
  const std::wstring file = ProgramFile(word);
  if (file.empty()) {
    std::fprintf(stderr,
                 "'%s' is not recognized as an internal or external command,\n"
                 "operable program or batch file.\n",
                 Utf8(word).c_str());
    return 9009;
  }
  if (IsBatchFile(file)) return RunThroughInterpreter(line);
  return StartAndWait(file, line);
}

}  // namespace platform
