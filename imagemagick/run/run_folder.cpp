#include "run_folder.h"

#include <fstream>
#include <random>

#include "os.h"

namespace fs = std::filesystem;

namespace {

constexpr char kRunFolderPrefix[] = "pixshrink-run-";

// Folders of runs that were killed outright: their process has ended.
void RemoveEndedRunFolders(const fs::path& temporary) {
  std::error_code error;
  for (fs::directory_iterator entry(temporary, error), end; !error && entry != end;
       entry.increment(error)) {
    const unsigned long owner = RunFolderOwner(adapter_os::PathText(entry->path().filename()));
    std::error_code ignored;
    // Never followed: a link of that name is no folder of ours.
    if (owner == 0 || !fs::is_directory(entry->symlink_status(ignored)) ||
        adapter_os::ProcessIsRunning(owner)) {
      continue;
    }
    fs::remove_all(entry->path(), ignored);
  }
}

}  // namespace

std::string SecurityPolicy() {
  static const unsigned char bytes[] = {
#include "policy_xml.inc"
  };
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

unsigned long RunFolderOwner(const std::string& folder_name) {
  const std::string prefix = kRunFolderPrefix;
  if (folder_name.compare(0, prefix.size(), prefix) != 0) return 0;
  unsigned long owner = 0;
  std::size_t at = prefix.size();
  for (; at < folder_name.size() && folder_name[at] >= '0' && folder_name[at] <= '9'; ++at) {
    if (owner > 100000000UL) return 0;
    owner = owner * 10 + static_cast<unsigned long>(folder_name[at] - '0');
  }
  return at < folder_name.size() && folder_name[at] == '-' ? owner : 0;
}

std::string RunFolder::Prepare() {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return "no temporary folder: " + error.message();
  RemoveEndedRunFolders(temporary);
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    const fs::path folder =
        temporary / adapter_os::NativePath(kRunFolderPrefix +
                                           std::to_string(adapter_os::CurrentProcessId()) + "-" +
                                           std::to_string(pick()));
    if (fs::create_directory(folder, error)) {
      folder_ = folder;
    } else if (error) {
      return "cannot make a folder in " + adapter_os::PathText(temporary) + ": " + error.message();
    }
  }
  if (folder_.empty()) return "no free folder name in " + adapter_os::PathText(temporary);
  // Only this user's: the links in it lead to the dropped files.
  fs::permissions(folder_, fs::perms::owner_all, error);
  // ImageMagick reads the folder that MAGICK_CONFIGURE_PATH names first,
  // the system's then, and the user's last, where the environment has the
  // run's folder: the policy in both places has the last word.
  fs::create_directory(folder_ / "ImageMagick", error);
  if (error) return "cannot make a folder in " + adapter_os::PathText(folder_) + ": " + error.message();
  for (const fs::path& policy : {folder_ / "policy.xml", folder_ / "ImageMagick" / "policy.xml"}) {
    std::ofstream out(policy, std::ios::binary);
    const std::string text = SecurityPolicy();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return "cannot write " + adapter_os::PathText(policy);
  }
  return adapter_os::SetImageMagickEnvironment(folder_);
}

void RunFolder::Remove() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  folder_.clear();
}
