#include "batch.h"

#include <iostream>

#include "../platform/platform.h"
#include "commands.h"

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box) {
  // Relative items mean what the user typed, so every folder item is left again.
  const std::string start_directory = platform::CurrentDirectory();
  for (const std::string& item : items) {
    std::cout << "converting: " << item << std::endl;
    if (platform::ChangeDirectory(item)) {
      platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
      platform::RunCommand(FolderCommand(install_dir, bounding_box, preferences.OutputFolder));
      platform::ChangeDirectory(start_directory);
    } else {
      platform::RunCommand(
          FileCommand(install_dir, item, preferences.OutputSize, bounding_box));
    }
  }
  return 0;
}
