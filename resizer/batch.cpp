#include "batch.h"

#include <iostream>
#include <set>

#include "../platform/platform.h"
#include "commands.h"
#include "console_text.h"

namespace {

// Names alone miss a dropped file reached another way (through a link to its
// folder, or in another case on a disk that ignores case).
bool IsDroppedFile(const std::string& path, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (platform::IsSameFile(path, item)) return true;
  }
  return false;
}

// A file is the same file as itself only when it is there.
bool FileIsThere(const std::string& path) { return platform::IsSameFile(path, path); }

// What the run knows of the items as it goes.
struct BatchRun {
  const std::vector<std::string>& items;
  std::string start_directory;
  std::set<std::string> dropped;        // the items' keys: a copy never replaces one
  std::set<std::string> taken_outputs;  // dropped and earlier items' copies
};

// A folder item, entered: its subfolder of copies, then back to where the
// run started, so that relative items mean what the user typed. Returns the
// item's exit status.
int ResizeFolderItem(const BatchRun& run, const std::string& install_dir,
                     const Preferences& preferences, const std::string& bounding_box) {
  platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
  const std::string command = FolderCommand(install_dir, bounding_box, preferences.OutputFolder);
  const int status = platform::RunCommand(command) != 0 ? 1 : 0;
  platform::ChangeDirectory(run.start_directory);
  return status;
}

// The copy's path for a file item: its own name unless a dropped file or an
// earlier item's copy has it.
std::string ClaimFileOutput(BatchRun& run, const std::string& wanted) {
  std::string output = ClaimOutputPath(wanted, run.start_directory, run.taken_outputs);
  while (IsDroppedFile(output, run.items)) {
    output = ClaimOutputPath(wanted, run.start_directory, run.taken_outputs);
  }
  return output;
}

// Said only of a copy that was made, so it never names one that is not there.
void SayCopyNamed(const BatchRun& run, const std::string& output, const std::string& wanted) {
  const bool dropped_item = run.dropped.count(PathKey(wanted, run.start_directory)) != 0 ||
                            IsDroppedFile(wanted, run.items);
  std::cout << "copy named " << EscapedForConsole(output) << ", since "
            << EscapedForConsole(wanted)
            << (dropped_item ? " is a dropped file" : " is the copy of an earlier item")
            << std::endl;
}

// A file item: its copy beside it. Returns the item's exit status.
int ResizeFileItem(BatchRun& run, const std::string& item, const std::string& install_dir,
                   const Preferences& preferences, const std::string& bounding_box) {
  const std::string wanted = FileOutputPath(item, preferences.OutputSize);
  const std::string output = ClaimFileOutput(run, wanted);
  const std::string command = FileCommandTo(install_dir, item, output, bounding_box);
  if (platform::RunCommand(command) != 0) {
    // No copy came (a video, a sidecar): its name stays free for a later item.
    if (!FileIsThere(output)) run.taken_outputs.erase(PathKey(output, run.start_directory));
    return 1;
  }
  if (output != wanted) SayCopyNamed(run, output, wanted);
  return 0;
}

}  // namespace

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box) {
  // Said once, before any folder is made for copies that cannot come.
  const std::string missing = platform::MissingImageMagick(install_dir);
  if (!missing.empty()) {
    std::cout << missing << std::endl;
    return 1;
  }
  BatchRun run{items, platform::CurrentDirectory(), {}, {}};
  for (const std::string& item : items) run.dropped.insert(PathKey(item, run.start_directory));
  run.taken_outputs = run.dropped;
  int status = 0;
  for (const std::string& item : items) {
    const std::string shown = EscapedForConsole(item);
    std::cout << "converting: " << shown << std::endl;
    std::string why;
    const platform::FolderEntry entry = platform::EnterFolder(item, why);
    if (entry == platform::FolderEntry::kCannotEnter) {
      std::cout << shown << ": no copies made, since " << why << "." << std::endl;
      status = 1;
    } else if (entry == platform::FolderEntry::kNoSuchName) {
      std::cout << shown << ": no copy (" << why << ")" << std::endl;
      status = 1;
    } else if (entry == platform::FolderEntry::kDevice) {
      std::cout << shown << ": no copy (no such file: the name is a Windows device)" << std::endl;
      status = 1;
    } else if (entry == platform::FolderEntry::kEntered) {
      status |= ResizeFolderItem(run, install_dir, preferences, bounding_box);
    } else {
      status |= ResizeFileItem(run, item, install_dir, preferences, bounding_box);
    }
  }
  return status;
}
