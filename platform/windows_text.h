// UTF-8 text, as the portable code holds it, and the UTF-16 of Windows' wide calls.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& wide);

// The program's arguments from the wide command line, as UTF-8.
std::vector<std::string> CommandLineArguments();

}  // namespace platform
