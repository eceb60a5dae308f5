#include "batch.h"

#include <iostream>
#include <set>

#include "../platform/platform.h"
#include "commands.h"
#include "console_text.h"

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box) {
  // Relative items mean what the user typed, so every folder item is left again.
  const std::string start_directory = platform::CurrentDirectory();
  // A copy never replaces a dropped item, nor an earlier item's copy.
  std::set<std::string> dropped;
  for (const std::string& item : items) dropped.insert(PathKey(item, start_directory));
  std::set<std::string> taken_outputs = dropped;
  for (const std::string& item : items) {
    std::cout << "converting: " << EscapedForConsole(item) << std::endl;
    if (platform::ChangeDirectory(item)) {
      platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
      platform::RunCommand(FolderCommand(install_dir, bounding_box, preferences.OutputFolder));
      platform::ChangeDirectory(start_directory);
      continue;
    }
    const std::string wanted = FileOutputPath(item, preferences.OutputSize);
    const std::string output = ClaimOutputPath(wanted, start_directory, taken_outputs);
    if (output != wanted) {
      const bool dropped_item = dropped.count(PathKey(wanted, start_directory)) != 0;
      std::cout << "copy named " << EscapedForConsole(output) << ", since "
                << EscapedForConsole(wanted)
                << (dropped_item ? " is a dropped file" : " is the copy of an earlier item")
                << std::endl;
    }
    platform::RunCommand(FileCommandTo(install_dir, item, output, bounding_box));
  }
  return 0;
}
