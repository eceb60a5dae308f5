// One source, one copy: whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tool_arguments.h"

struct CopyOutcome {
  bool made = false;
  std::string problem;  // why there is no copy, or what is wrong with the one made
};

// Writes the copy of `source` that fits `box` under a temporary name beside
// `target`, and renames it into place only when ImageMagick succeeded and the
// file is a whole JPEG. On any failure the temporary file is removed and an
// older `target` stays as it was.
CopyOutcome MakeCopy(const std::vector<std::string>& imagemagick,
                     const std::filesystem::path& source, const std::filesystem::path& target,
                     const Box& box, const std::string& filter);

struct CopyJob {
  std::filesystem::path source;
  std::filesystem::path target;
};

// The same for several sources, made by one ImageMagick process to save its
// start-up for each. When that process fails or finds a source damaged, or
// any of its copies is not whole, none of them is kept and each is made on
// its own.
std::vector<CopyOutcome> MakeCopies(const std::vector<std::string>& imagemagick,
                                    const std::vector<CopyJob>& jobs, const Box& box,
                                    const std::string& filter);
