#include "folder_files.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "folder_links.h"
#include "os.h"
#include "temporary_files.h"
#include "windows_names.h"

namespace fs = std::filesystem;

namespace {

// Why an entry that is not a listed file gets no copy; empty for folders and
// hidden entries, which are not the folder's files at all.
std::string OtherEntryReason(const fs::directory_entry& entry) {
  std::error_code error;
  const std::string name = adapter_os::PathText(entry.path().filename());
  if (name.empty() || name[0] == '.' || entry.is_directory(error)) return {};
  // Followed to its end: a link to /dev/zero is a device, not a link.
  const fs::file_status status = entry.status(error);
  if (entry.is_symlink(error) && !fs::exists(status)) return "a link to a file that does not exist";
  return NotAFileReason(status.type());
}

}  // namespace

std::string NotAFileReason(fs::file_type type) {
  if (type == fs::file_type::fifo || type == fs::file_type::socket ||
      type == fs::file_type::block || type == fs::file_type::character) {
    return "a pipe or device, not a file";
  }
  return {};
}

std::vector<std::string> FolderFiles(const fs::path& folder, std::string& error,
                                     std::vector<OtherEntry>* others) {
  std::vector<std::string> names;
  std::error_code failure;
  // Resolved once, when the first link is met; empty when it cannot be.
  std::optional<fs::path> resolved_folder;
  for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
       it.increment(failure)) {
    const std::string name = adapter_os::PathText(it->path().filename());
    // The adapter's own half-written copies (hidden on POSIX by their dot, and
    // on Windows by an attribute that a killed run may not have set yet).
    if (name.rfind(kPartialPrefix, 0) == 0) continue;
    const bool listed = adapter_os::IsListedFile(*it);
    if (listed && adapter_os::IsLink(*it)) {
      if (!resolved_folder) {
        std::error_code unresolved;
        resolved_folder = adapter_os::ResolvedFolder(folder, unresolved);
      }
      // Never opened: not even its header is read.
      if (LeadsOutsideFolder(*resolved_folder, it->path())) {
        if (others != nullptr) others->push_back({name, kLinkOutsideReason});
        continue;
      }
    }
    if (listed) {
      names.push_back(name);
    } else if (others != nullptr) {
      const std::string reason = OtherEntryReason(*it);
      if (!reason.empty()) others->push_back({name, reason});
    }
  }
  if (failure) error = failure.message();
  std::sort(names.begin(), names.end());
  if (others != nullptr) {
    std::sort(others->begin(), others->end(),
              [](const OtherEntry& a, const OtherEntry& b) { return a.name < b.name; });
  }
  return names;
}

std::string WindowsNameProblem(const std::string& name) {
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "Windows programs cannot open a name that ends in a dot or a space";
  }
  // The device names hold with any extension: "CON.jpg" is the console.
  const std::string device = WindowsDeviceName(name);
  if (!device.empty()) {
    return "Windows programs cannot open a file named after a device (" + device + ")";
  }
  return {};
}
