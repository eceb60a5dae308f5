// Which files of a folder get a copy, under which name, and why the others
// get none: decided before any copy is made, from names and kinds alone.
#pragma once

#include <string>
#include <vector>

#include "file_kind.h"

struct FolderPlan {
  // The files ImageMagick is asked to copy, in the order they are given
  // names (see copy_rounds.h), with the copy names they want and kinds.
  std::vector<std::string> files;
  std::vector<std::string> names;
  std::vector<FileKind> kinds;
  // The files that get no copy without being tried, and why.
  std::vector<std::string> refused;
  std::vector<std::string> reasons;
};

// `files` in name order with their kinds. Copy names go first to the images
// in name order, then to the other files that are tried, so that a sidecar
// or a video never takes a photo's name.
// With `windows_names`, names Windows programs cannot open are refused.
FolderPlan PlanFolder(const std::vector<std::string>& files, const std::vector<FileKind>& kinds,
                      bool windows_names);
