#include "folder_links.h"

#include "os.h"

namespace fs = std::filesystem;

const char kLinkOutsideReason[] = "a link to a file outside this folder; drop that file itself";
const char kReplacedReason[] = "replaced or moved while it was being copied; drop it again";

bool IsWithinFolder(const fs::path& folder, const fs::path& path) {
  if (folder.empty()) return false;
  auto part = path.begin();
  for (const fs::path& folder_part : folder) {
    // "/a/b/" ends in an empty part: "/a/b" all the same.
    if (folder_part.empty()) break;
    if (part == path.end() || *part != folder_part) return false;
    ++part;
  }
  bool below = false;
  for (; part != path.end(); ++part) {
    // Resolved paths hold no "..": one that does is not taken on trust.
    if (*part == "..") return false;
    below = below || !(part->empty() || *part == ".");
  }
  return below;
}

bool LeadsOutsideFolder(const fs::path& folder, const fs::path& file) {
  if (folder.empty()) return true;
  std::error_code error;
  const fs::path target = adapter_os::ResolvedFolder(file, error);
  return error || !IsWithinFolder(folder, target);
}
