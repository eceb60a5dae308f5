// UTF-8 text, as the portable code holds it, and the UTF-16 of Windows' wide calls.
#pragma once

#include <string>

namespace platform {

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& wide);

}  // namespace platform
