// What a copy's name finds in its folder: nothing (or an older copy, which
// the copy replaces), a file that no copy may replace, or a name that cannot
// be used there at all.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

enum class NameUse {
  kFree,      // nothing there, or a copy of Pixshrink's
  kKept,      // anything else: the user's photo, a link, a folder
  kUnusable,  // no file can have this name here; `problem` says why
};

struct NameCheck {
  NameUse use = NameUse::kFree;
  std::string problem;
};

// What is at `file`. `folder_shown` names its folder as the user knows it
// ("resized"), for the reason when that folder may not be written.
NameCheck CheckCopyName(const std::filesystem::path& file, const std::string& folder_shown);

// The reason that `error`, met by a copy's name in `folder_shown`, gives.
std::string NameProblem(const std::error_code& error, const std::string& folder_shown);

// A file item's copy: `target` (a path as the adapter was given it) itself
// when it is free, else the first free "NAME (N).jpg" beside it. `name` is
// empty, and `problem` says why, when a name cannot be used, none is free up
// to kLastCopyNumber, or a stop came.
struct FreeTarget {
  std::string name;
  std::string problem;
};
FreeTarget FreeCopyTarget(const std::string& target);
