// The adapter's console text on Windows: wide text on a console, as
// Pixshrink's own, so that a name outside the console's code page shows as
// it is; UTF-8 bytes to pipes and files.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "os.h"
#include "windows_text.h"

namespace adapter_os {

namespace {

// A console shows the text as wide characters, whatever its code page; pipes
// and files get the UTF-8 bytes, through the C runtime as before (CR LF).
void WriteText(DWORD which, std::FILE* stream, const std::string& text) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::fflush(stream);
    const std::wstring wide = platform::Wide(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace

// A console window always can; a terminal of another kind shows as a pipe.
bool CanRedrawLine() { return _isatty(_fileno(stdout)) != 0; }

void WriteStandardOutput(const std::string& text) { WriteText(STD_OUTPUT_HANDLE, stdout, text); }

void WriteStandardError(const std::string& text) { WriteText(STD_ERROR_HANDLE, stderr, text); }

}  // namespace adapter_os
