// What the Windows side of the adapter shares among its files.
#pragma once

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace adapter_os {

// The path the system knows an open file or folder by ("C:\x",
// "\\server\x"), every link and junction on the way followed; empty, with
// `error`, when it cannot tell (ERROR_MORE_DATA: wine past MAX_PATH).
std::filesystem::path FinalPathOf(HANDLE handle, std::error_code& error);

}  // namespace adapter_os
