/*
 * Decides whether a copy may take a name, and finds the first name it may. FreeCopyTarget tries
 * the target itself, then numbered names up to kLastCopyNumber, asking CheckCopyName about each.
 * That call judges what sits at the path without following a link: an absent file, or one that
 * HoldsCopyMark accepts, is free, and anything else is kept. Errors become a reason for the user
 * through NameProblem, which names the folder as FolderShown gives it.
 */
#include "kept_file.h"

#include <fstream>

#include "copy_mark.h"
#include "copy_names.h"
#include "os.h"
#include "tool_arguments.h"

namespace fs = std::filesystem;

NameCheck CheckCopyName(const fs::path& file, const std::string& folder_shown) {
  if (adapter_os::NameTooLong(file)) return {NameUse::kUnusable, NameProblem(
      std::make_error_code(std::errc::filename_too_long), folder_shown)};
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  // Tested before `error`, so a missing file is free whatever `error` holds.
  if (status.type() == fs::file_type::not_found) return {};
  // Only "nothing there" is free, and only a file seen is kept: any other
  // answer (too long, no permission, a failing disk) is the file's reason.
  if (error) return {NameUse::kUnusable, NameProblem(error, folder_shown)};
  // A link, folder or device is kept without being opened.
  if (!fs::is_regular_file(status)) return {NameUse::kKept, {}};
  std::ifstream in(file, std::ios::binary);
  return HoldsCopyMark(in) ? NameCheck{} : NameCheck{NameUse::kKept, {}};
}

std::string NameProblem(const std::error_code& error, const std::string& folder_shown) {
  if (error == std::errc::filename_too_long) {
    return "the copy's name would be longer than this system allows";
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return "no permission to write in " + folder_shown;
  }
  if (error == std::errc::read_only_file_system) return folder_shown + " is on a read-only disk";
  if (error == std::errc::io_error) return "the disk of " + folder_shown + " failed (" +
                                           error.message() + ")";
  return "the copy's name cannot be used in " + folder_shown + " (" + error.message() + ")";
}

namespace {

// The target's folder as the user named it: the folder part of the path
// given, else the current folder's own name.
std::string FolderShown(const std::string& target) {
  // For "resized/a.jpg" this gives "resized". A bare "a.jpg" falls back to the last part of the
  // current folder, and to "this folder" when that part is empty, as at the root.
  const fs::path folder = adapter_os::NativePath(NameAsGiven(target)).parent_path();
  if (!folder.empty()) return adapter_os::PathText(folder);
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (error || here.filename().empty()) return "this folder";
  return adapter_os::PathText(here.filename());
}

}  // namespace

FreeTarget FreeCopyTarget(const std::string& target) {
  const std::string folder = FolderShown(target);
  for (int number = 1; number <= kLastCopyNumber; ++number) {
    if (adapter_os::StopRequested()) return {{}, "stopped"};
    const std::string name = number == 1 ? target : NumberedName(target, number);
    const NameCheck check = CheckCopyName(adapter_os::NativePath(name), folder);
    if (check.use == NameUse::kFree) return {name, {}};
    // An unusable name ends the search instead of trying a higher number.
    if (check.use == NameUse::kUnusable) return {{}, check.problem};
  }
  return {{}, NoFreeNameProblem(NameAsGiven(target))};
}
