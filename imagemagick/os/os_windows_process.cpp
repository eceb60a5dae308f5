// Windows side of the adapter, its processes: ImageMagick 7's magick.exe
// started with CreateProcessW, Ctrl+C through a console handler. The stop
// state lives here, beside the handler that sets it.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

#include <atomic>
#include <mutex>

#include "os.h"
#include "temporary_files.h"
#include "windows_command_line.h"
#include "windows_run_watch.h"
#include "windows_text.h"

namespace adapter_os {

namespace {

// The one piece of state the console handler must reach.
std::atomic<bool> stop_requested{false};

// Ctrl+C and Ctrl+Break leave the adapter running on, to clean up and end
// as stopped. A closed console window, a logoff or a shutdown end the
// process as soon as the handler returns: the handler waits (Windows grants
// a few seconds) while the copies under way are removed and the adapter
// ends itself.
BOOL WINAPI RememberStop(DWORD event) {
  stop_requested = true;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(INFINITE);
  }
  return TRUE;
}

using platform::Wide;

std::wstring CommandLine(const std::vector<std::string>& command) {
  return Wide(WindowsCommandLine(command));
}

void SetInheritable(const HANDLE (&handles)[3], bool inheritable) {
  for (const HANDLE handle : handles) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, inheritable ? HANDLE_FLAG_INHERIT : 0);
  }
}

// Starts `command` with exactly these three handles inherited, so that the
// children of other workers never hold this child's pipe or file open (an
// open copy could be neither renamed nor removed). Windows keeps to the
// handle list; wine ignores it, so the handles are also inheritable only
// while this one child starts, and the starts take turns.
std::string WindowsError(const char* call) {
  return std::string(call) + ": Windows error " + std::to_string(GetLastError());
}

bool Start(const std::vector<std::string>& command, HANDLE input, HANDLE output, HANDLE error,
           PROCESS_INFORMATION& process, std::string& why) {
  static std::mutex one_start_at_a_time;
  const std::lock_guard<std::mutex> turn(one_start_at_a_time);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);  // fails, telling the size
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (size == 0 || !InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    why = WindowsError("InitializeProcThreadAttributeList");
    return false;
  }
  HANDLE listed[3] = {input, output, error};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, listed,
                                 sizeof listed, nullptr, nullptr)) {
    why = WindowsError("UpdateProcThreadAttribute");
    DeleteProcThreadAttributeList(attributes);
    return false;
  }
  const HANDLE handles[3] = {input, output, error};
  SetInheritable(handles, true);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
  std::wstring line = CommandLine(command);
  const std::wstring program = Wide(command[0]);
  // The run's own folder (see SetImageMagickEnvironment), never a dropped one.
  std::error_code no_folder;
  const std::wstring folder = std::filesystem::temp_directory_path(no_folder).wstring();
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      no_folder ? nullptr : folder.c_str(),
                                      &startup.StartupInfo, &process);
  if (!started) why = WindowsError("CreateProcessW");
  DeleteProcThreadAttributeList(attributes);
  SetInheritable(handles, false);
  return started != 0;
}

void Show(const std::wstring& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
    SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
  }
}

// Windows lets no one overwrite a hidden file by its name without asking for
// a hidden file (ImageMagick's own writes do not), and a rename keeps the
// attribute. So the temporary files that ImageMagick writes by name are shown
// just before it starts, and the one its output goes to when it ends: the
// copies renamed from them are never hidden. (Sources are never touched: only
// names of our temporary files, after a "jpg:" format word, count.)
void ShowTemporaryFiles(const std::vector<std::string>& command) {
  for (std::size_t i = 1; i < command.size(); ++i) {
    std::wstring path = Wide(command[i]);
    const std::size_t colon = path.find(L':');
    if (colon != std::wstring::npos && colon > 1) path.erase(0, colon + 1);  // "jpg:" but not "C:"
    const std::size_t name = path.find_last_of(L"\\/");
    const std::wstring prefix = Wide(kPartialPrefix);
    if (path.compare(name == std::wstring::npos ? 0 : name + 1, prefix.size(), prefix) == 0) {
      Show(path);
    }
  }
}

int WaitFor(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process, &status);
  return static_cast<int>(status);
}

}  // namespace

// The copies written are named by their paths (see os_windows_folder.cpp).
ToolRun RunWithOutputFile(const std::vector<std::string>& command,
                          const std::filesystem::path& output, const TimeLimit& limit,
                          const std::vector<const PartialCopy*>&) {
  ToolRun run;
  // Opened as it is: truncating by the open itself fails on a hidden file.
  const HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) SetEndOfFile(file);
  ShowTemporaryFiles(command);
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (file == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE ||
      !CreatePipe(&read_end, &write_end, nullptr, 0)) {
    run.errors = "Windows error " + std::to_string(GetLastError());
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    return run;
  }
  PROCESS_INFORMATION process{};
  run.started = Start(command, input, file, write_end, process, run.errors);
  CloseHandle(file);
  CloseHandle(input);
  CloseHandle(write_end);
  if (run.started) {
    CollectErrors(process.hProcess, read_end, limit, run);
    run.status = WaitFor(process.hProcess);
    // Ctrl+C reaches ImageMagick too, and may end it before this program's
    // handler has run: its ending so is the stop request itself.
    if (static_cast<DWORD>(run.status) == STATUS_CONTROL_C_EXIT) stop_requested = true;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(read_end);
  Show(output.wstring());
  return run;
}

ToolRun RunIntoCopy(const std::vector<std::string>& command, const PartialCopy& copy,
                    const TimeLimit& limit) {
  return RunWithOutputFile(command, copy.ReadAs(), limit);
}

int RunOnConsole(const std::vector<std::string>& command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring line = CommandLine(command);
  const std::wstring program = Wide(command[0]);
  // Inherits the standard handles, as the interpreter does, also when they are redirected.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    WriteStandardError("ImageMagick could not be started: " + WindowsError("CreateProcessW") +
                       "\n");
    return 127;
  }
  const int status = WaitFor(process.hProcess);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

std::string InstallStopHandlers() {
  return SetConsoleCtrlHandler(RememberStop, TRUE) ? std::string()
                                                   : WindowsError("SetConsoleCtrlHandler");
}

bool StopRequested() { return stop_requested; }

void EndAsStopped() { ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace adapter_os
