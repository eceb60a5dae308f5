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

std::string OutputFolderProblem(const fs::path& output, adapter_os::HeldFolder& held) {
  std::error_code error;
  if (!fs::is_directory(output, error)) {
    // The folder command could not make it: say what stands in its place.
    if (fs::is_symlink(fs::symlink_status(output, error))) return "it is a link to nothing";
    if (fs::exists(fs::symlink_status(output, error))) return "it is a file, not a folder";
    // Made here when the folder command's own attempt came to nothing, so
    // that the reason given is the true one.
    if (!fs::create_directory(output, error) && !fs::is_directory(output)) {
      return "the folder could not be made here (" +
             (error ? error.message() : std::string("no reason given")) + ")";
    }
  }
  if (fs::equivalent(output, ".", error)) return "it is this folder itself, and copies would replace the originals";
  // Checked as held: the folder checked is the folder written.
  const std::string not_held = held.Open(output);
  if (!not_held.empty()) return not_held;
  const fs::path here = adapter_os::ResolvedFolder(".", error);
  const fs::path there = error ? fs::path() : held.FullPath(error);
  if (error) return "where it leads cannot be told (" + error.message() + ")";
  if (IsSameOrAbove(there, here)) {
    return "it is a folder above this one, and copies could replace files there";
  }
  // A link may lead to a folder inside this one, where copies stay among
  // the dropped files; never anywhere else, where they could replace
  // anything of the user's.
  if (!IsSameOrAbove(here, there)) {
    return "it is a link to " + adapter_os::PathText(there) +
           ", outside this folder, and copies could replace files there";
  }
  return {};
}

std::string MovedOutputFolder(const std::string& shown, const adapter_os::HeldFolder& held) {
  std::error_code error;
  const fs::path now = held.FullPath(error);
  return error ? shown + " (removed during the run)"
               : adapter_os::PathText(now) + ", where " + shown + " was moved during the run";
}

std::string ShownOutputFolder(const std::string& output_folder) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return output_folder;
  const fs::path here = current.filename().empty() ? current : current.filename();
  return adapter_os::PathText(here / adapter_os::NativePath(output_folder));
}
