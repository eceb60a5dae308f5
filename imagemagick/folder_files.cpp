#include "folder_files.h"

#include <algorithm>

#include "os.h"

namespace fs = std::filesystem;

std::vector<std::string> FolderFiles(const fs::path& folder, std::string& error) {
  std::vector<std::string> names;
  std::error_code failure;
  for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
       it.increment(failure)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || adapter_os::IsHidden(*it)) continue;
    names.push_back(adapter_os::PathText(it->path().filename()));
  }
  if (failure) error = failure.message();
  std::sort(names.begin(), names.end());
  return names;
}
