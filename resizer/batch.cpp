#include "batch.h"

#include <iostream>
#include <set>

#include "../platform/platform.h"
#include "commands.h"
#include "copy_names.h"

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box) {
  // Relative items mean what the user typed, so every folder item is left again.
  const std::string start_directory = platform::CurrentDirectory();
  // Copies named so far: a later item never replaces an earlier one's copy.
  std::set<std::string> taken_outputs;
  // The tools end non-zero when a file or folder entry got no copy; the mkdir
  // of a subfolder that exists already is no such failure.
  int status = 0;
  for (const std::string& item : items) {
    std::cout << "converting: " << item << std::endl;
    if (platform::ChangeDirectory(item)) {
      platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
      const std::string command =
          FolderCommand(install_dir, bounding_box, preferences.OutputFolder);
      if (platform::RunCommand(command) != 0) status = 1;
      platform::ChangeDirectory(start_directory);
      continue;
    }
    const std::string wanted = FileOutputPath(item, preferences.OutputSize);
    const std::string output = ClaimName(wanted, taken_outputs, platform::NamesIgnoreCase());
    if (output != wanted) {
      std::cout << "copy named " << output << ", since " << wanted
                << " is the copy of an earlier item" << std::endl;
    }
    const std::string command = FileCommandTo(install_dir, item, output, bounding_box);
    if (platform::RunCommand(command) != 0) status = 1;
  }
  return status;
}
