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

// `path` as the desktop is told of it: from the folder where the run began.
std::string PlaceOf(std::string path, const std::string& start_directory) {
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                                          (path.size() >= 2 && path[1] == ':'));
  return absolute ? path : start_directory + "/" + path;
}

std::string InFolder(std::string folder, const std::string& name) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder + "/" + name;
}

}  // namespace

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box,
                       std::vector<CopyPlace>* places) {
  // Said once, before any folder is made for copies that cannot come.
  const std::string missing = platform::MissingImageMagick(install_dir);
  if (!missing.empty()) {
    std::cout << missing << std::endl;
    return 1;
  }
  int status = 0;
  // Relative items mean what the user typed, so every folder item is left again.
  const std::string start_directory = platform::CurrentDirectory();
  // A copy never replaces a dropped item, nor an earlier item's copy.
  std::set<std::string> dropped;
  for (const std::string& item : items) dropped.insert(PathKey(item, start_directory));
  std::set<std::string> taken_outputs = dropped;
  for (const std::string& item : items) {
    const std::string shown = EscapedForConsole(item);
    std::cout << "converting: " << shown << std::endl;
    std::string why;
    const platform::FolderEntry entry = platform::EnterFolder(item, why);
    if (entry == platform::FolderEntry::kCannotEnter) {
      std::cout << shown << ": no copies made, since " << why << "." << std::endl;
      status = 1;
      continue;
    }
    if (entry == platform::FolderEntry::kDevice) {
      std::cout << shown << ": no copy (no such file: the name is a Windows device)" << std::endl;
      status = 1;
      continue;
    }
    if (entry == platform::FolderEntry::kEntered) {
      platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
      const std::string command =
          FolderCommand(install_dir, bounding_box, preferences.OutputFolder);
      if (platform::RunCommand(command) != 0) status = 1;
      platform::ChangeDirectory(start_directory);
      if (places != nullptr) {
        places->push_back(
            {PlaceOf(InFolder(item, preferences.OutputFolder), start_directory), true});
      }
      continue;
    }
    const std::string wanted = FileOutputPath(item, preferences.OutputSize);
    std::string output = ClaimOutputPath(wanted, start_directory, taken_outputs);
    while (IsDroppedFile(output, items)) {
      output = ClaimOutputPath(wanted, start_directory, taken_outputs);
    }
    const std::string command = FileCommandTo(install_dir, item, output, bounding_box);
    if (platform::RunCommand(command) != 0) {
      status = 1;
      // No copy came (a video, a sidecar): its name stays free for a later item.
      if (!FileIsThere(output)) taken_outputs.erase(PathKey(output, start_directory));
      continue;
    }
    if (places != nullptr) places->push_back({PlaceOf(output, start_directory), false});
    // Said only of a copy that was made, so it never names one that is not there.
    if (output != wanted) {
      const bool dropped_item = dropped.count(PathKey(wanted, start_directory)) != 0 ||
                                IsDroppedFile(wanted, items);
      // Named as the user named the item: without the "./" of the command.
      const std::size_t added = PlainImageMagickPath(item) == item ? 0 : 2;
      std::cout << shown << ": copy named " << EscapedForConsole(output.substr(added))
                << ", since " << EscapedForConsole(wanted.substr(added))
                << (dropped_item ? " is a dropped file" : " is the copy of an earlier item")
                << std::endl;
    }
  }
  return status;
}
