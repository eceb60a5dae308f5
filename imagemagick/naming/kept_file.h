// A file that no copy may replace.
#pragma once

#include <filesystem>
#include <string>

// Whether something is there at `file` that is not a copy: anything but a
// regular file with the copies' mark (a photo of the user's, a link, a
// folder).
bool IsKeptFile(const std::filesystem::path& file);

// `target` (a path as the adapter was given it) itself when no kept file is
// there, else the first free "NAME (N).jpg" beside it.
std::string FreeCopyTarget(const std::string& target);
