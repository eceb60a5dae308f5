// UTF-8 on the Windows console: the program's arguments from the wide
// command line, and the console's text written and read as UTF-16, so that
// "résumé" stays résumé whatever the code pages and the C runtime make of it.
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "platform.h"
#include "windows_text.h"

namespace platform {

namespace {

// Lines typed at the console, read with ReadConsoleW.
class ConsoleInput : public std::streambuf {
 public:
  explicit ConsoleInput(HANDLE console) : console_(console) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    wchar_t typed[1024];
    DWORD count = 0;
    if (!ReadConsoleW(console_, typed, 1024, &count, nullptr) || count == 0) {
      return traits_type::eof();
    }
    std::wstring text = held_ + std::wstring(typed, count);
    held_.clear();
    // Half of a surrogate pair waits for its other half.
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) {
      held_ = text.back();
      text.pop_back();
    }
    if (text.empty()) return underflow();
    if (text.front() == 0x1A) return traits_type::eof();  // Ctrl+Z
    std::wstring kept;  // CR LF as one LF, as a text-mode read gives it
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != L'\r' || i + 1 == text.size() || text[i + 1] != L'\n') kept += text[i];
    }
    line_ = Utf8(kept);
    if (line_.empty()) return underflow();
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  HANDLE console_;
  std::wstring held_;
  std::string line_;
};

// What the program writes to the console, written with WriteConsoleW.
class ConsoleOutput : public std::streambuf {
 public:
  explicit ConsoleOutput(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n') sync();
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
  }

  // Writes all but a character whose bytes have not all come yet.
  int sync() override {
    std::size_t complete = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const unsigned char c = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (length > back) complete = pending_.size() - back;
      break;
    }
    const std::wstring wide = Wide(pending_.substr(0, complete));
    pending_.erase(0, complete);
    DWORD written = 0;
    return wide.empty() || WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()),
                                         &written, nullptr)
               ? 0
               : -1;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::vector<std::string> Arguments(int, char*[]) { return CommandLineArguments(); }

// A Windows program's files never take the place of a missing standard
// handle: nothing to open.
void OpenClosedStandardStreams() {}

void UseUtf8Console() {
  // For the programs that share the console: the adapter's messages.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  // The streams use these until the program ends; files and pipes get the
  // bytes as they are.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(output)) {
    static ConsoleOutput console_output(output);
    std::cout.rdbuf(&console_output);
  }
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) {
    static ConsoleInput console_input(input);
    std::cin.rdbuf(&console_input);
  }
}

}  // namespace platform
