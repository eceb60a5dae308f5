// Which file or folder a path leads to, as Windows itself tells them apart:
// names alone deceive (8.3 names, device names, links, case).
#pragma once

#include <string>

namespace platform {

// The path as every wide call takes it, also past MAX_PATH: "\\?\" and the
// full path. Device paths ("\\.\aux") are left as they are.
std::wstring ExtendedPath(const std::wstring& path);

// Whether both paths lead to one and the same existing file or folder.
bool IsSameFile(const std::wstring& a, const std::wstring& b);

// Whether the path's attributes say it is a folder.
bool IsFolder(const std::wstring& path);

// Whether the path's attributes say it is a file (not a folder).
bool IsFile(const std::wstring& path);

// Has a stop (Ctrl+C, a closed window) remove the file at `path` before the
// program ends; "" for none. False when that cannot be arranged.
bool RemoveWhenStopped(const std::wstring& path);

}  // namespace platform
