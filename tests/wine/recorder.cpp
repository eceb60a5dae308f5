// Stands in for ImageMagick's convert.exe and mogrify.exe under wine: appends
// its own name, its working folder and its command line, exactly as Windows
// handed it over, to the file that PIXSHRINK_TEST_RECORD names. With
// PIXSHRINK_TEST_GPS set, it also notes that many copies with a place in the
// file that PIXSHRINK_NOTES names, as the adapter does.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string tool = module;
  tool = tool.substr(tool.find_last_of("\\/") + 1);

  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);

  char log_path[MAX_PATH] = {};
  if (GetEnvironmentVariableA("PIXSHRINK_TEST_RECORD", log_path, MAX_PATH) == 0) return 2;
  std::FILE* log = std::fopen(log_path, "ab");
  if (log == nullptr) return 3;
  std::fprintf(log, "%s\t%s\t%s\n", tool.c_str(), folder, GetCommandLineA());
  std::fclose(log);

  char gps[32] = {};
  wchar_t notes[MAX_PATH + 64] = {};
  if (GetEnvironmentVariableA("PIXSHRINK_TEST_GPS", gps, sizeof gps) != 0 &&
      GetEnvironmentVariableW(L"PIXSHRINK_NOTES", notes, MAX_PATH + 64) != 0) {
    const HANDLE file = CreateFileW(notes, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    const std::string line = std::string("gps-copies ") + gps + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::printf("[%s ran]\n", tool.c_str());
  return 0;
}
