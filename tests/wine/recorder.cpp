// Stands in for ImageMagick's convert.exe and mogrify.exe under wine: appends
// its own name, its working folder and its command line, exactly as Windows
// handed it over, to the file that PIXSHRINK_TEST_RECORD names.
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
  std::printf("[%s ran]\n", tool.c_str());
  return 0;
}
