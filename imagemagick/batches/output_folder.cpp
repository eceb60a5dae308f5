#include "output_folder.h"

#include "os.h"

namespace fs = std::filesystem;

namespace {

// True when `folder` is `inner` or a folder above it.
bool IsSameOrAbove(const fs::path& folder, const fs::path& inner) {
  auto at = inner.begin();
  for (const fs::path& part : folder) {
    if (at == inner.end() || *at != part) return false;
    ++at;
  }
  return true;
}

}  // namespace

std::string OutputFolderProblem(const fs::path& output) {
  std::error_code error;
  if (!fs::is_directory(output, error)) {
    // The folder command could not make it: say what stands in its place.
    if (fs::is_symlink(fs::symlink_status(output, error))) return "it is a link to nothing";
    if (fs::exists(fs::symlink_status(output, error))) return "it is a file, not a folder";
    return "there is no such folder here";
  }
  if (fs::equivalent(output, ".", error)) return "it is this folder itself, and copies would replace the originals";
  const fs::path here = fs::canonical(".", error);
  const fs::path there = error ? fs::path() : fs::canonical(output, error);
  if (!error && IsSameOrAbove(there, here)) {
    return "it is a folder above this one, and copies could replace files there";
  }
  return {};
}

std::string ShownOutputFolder(const std::string& output_folder) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return output_folder;
  const fs::path here = current.filename().empty() ? current : current.filename();
  return adapter_os::PathText(here / adapter_os::NativePath(output_folder));
}
