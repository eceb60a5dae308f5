#include "kept_file.h"

#include <fstream>

#include "copy_mark.h"
#include "copy_names.h"
#include "os.h"

namespace fs = std::filesystem;

bool IsKeptFile(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (status.type() == fs::file_type::not_found) return false;
  if (!fs::is_regular_file(status)) return true;
  std::ifstream in(file, std::ios::binary);
  return !HoldsCopyMark(in);
}

std::string FreeCopyTarget(const std::string& target) {
  std::string free = target;
  for (int number = 2; IsKeptFile(adapter_os::NativePath(free)); ++number) {
    free = NumberedName(target, number);
  }
  return free;
}
