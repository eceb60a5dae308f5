/*
 * Lists the folders directly inside a folder that hold images, and turns that list into one
 * sentence for the summary. SubfoldersWithImages lists each eligible folder's files with
 * FolderFiles. It reads them through ReadEachHeld from the folder's resolved path and counts the
 * ones KindOfFile calls images. SubfoldersNote then joins the names and counts.
 */
#include "subfolder_images.h"

#include <algorithm>

#include "file_kind.h"
#include "folder_files.h"
#include "held_reading.h"
#include "os.h"

namespace fs = std::filesystem;

std::vector<SubfolderImages> SubfoldersWithImages(const fs::path& folder, const fs::path& output) {
  std::vector<SubfolderImages> found;
  std::error_code error;
  // The loop stops at the first listing error, so whatever was found before it is still returned,
  // not an error.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = adapter_os::PathText(it->path().filename());
    std::error_code ignored;
    // The errors from these checks are ignored: an entry whose type cannot be told is skipped, but
    // one that cannot be compared with `output` is kept.
    if (name.empty() || name[0] == '.' || it->is_symlink(ignored) ||
        !it->is_directory(ignored) || fs::equivalent(it->path(), output, ignored)) {
      continue;
    }
    std::string listing_error;
    SubfolderImages subfolder{name, 0};
    std::vector<std::string> files;
    for (const std::string& file : FolderFiles(it->path(), listing_error)) {
      files.push_back(adapter_os::PathText(it->path() / adapter_os::NativePath(file)));
    }
    std::error_code unresolved;
    // Read as the folder's own files are.
    ReadEachHeld(
        adapter_os::ResolvedFolder(it->path(), unresolved), files,
        [](const std::string&) { return true; },
        [&subfolder](const std::string&, const fs::path& path) {
          // A file reported with an empty path is not counted.
          if (!path.empty() && KindOfFile(path) == FileKind::kImage) ++subfolder.images;
        });
    if (subfolder.images > 0) found.push_back(subfolder);
  }
  // Names compare byte by byte, so "B100" comes before "a100".
  std::sort(found.begin(), found.end(), [](const SubfolderImages& a, const SubfolderImages& b) {
    return a.name < b.name;
  });
  return found;
}

std::string SubfoldersNote(const std::string& folder_name,
                           const std::vector<SubfolderImages>& subfolders) {
  if (subfolders.empty()) return {};
  std::string list;
  for (std::size_t i = 0; i < subfolders.size(); ++i) {
    // Three folders give "A (3 images), B (1) and C (7)", with a comma before each name except the
    // last, which gets "and".
    if (i > 0) list += i + 1 == subfolders.size() ? " and " : ", ";
    const std::size_t count = subfolders[i].images;
    // The first count says what is counted; the others are plain numbers.
    const std::string what = i > 0 ? "" : count == 1 ? " image" : " images";
    list += subfolders[i].name + " (" + std::to_string(count) + what + ")";
  }
  const bool one = subfolders.size() == 1;
  return folder_name + " holds no images; its folder" + (one ? " " : "s ") + list +
         (one ? " was not entered: drop it instead." : " were not entered: drop them instead.");
}
