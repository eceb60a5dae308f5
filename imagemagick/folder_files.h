// The files that a folder's "*.*" means, as Windows means it: every regular,
// non-hidden file, names without a dot included, in name order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// File names (not paths) in byte order; `error` is set when the folder
// cannot be listed.
std::vector<std::string> FolderFiles(const std::filesystem::path& folder, std::string& error);
