#include "batch.h"

#include <iostream>
#include <set>

#include "../platform/platform.h"
#include "commands.h"
#include "copy_names.h"

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box) {
  // Said once, before any folder is made for copies that cannot come.
  const std::string missing = platform::MissingImageMagick(install_dir);
  if (!missing.empty()) {
    std::cout << missing << std::endl;
    return 1;
  }
  int status = 0;
  // Relative items mean what the user typed, so every folder item is left again.
  const std::string start_directory = platform::CurrentDirectory();
  // Copies named so far: a later item never replaces an earlier one's copy.
  std::set<std::string> taken_outputs;
  for (const std::string& item : items) {
    std::cout << "converting: " << item << std::endl;
    std::string why;
    const platform::FolderEntry entry = platform::EnterFolder(item, why);
    if (entry == platform::FolderEntry::kCannotEnter) {
      std::cout << item << ": no copies made, since " << why << "." << std::endl;
      status = 1;
      continue;
    }
    if (entry == platform::FolderEntry::kDevice) {
      std::cout << item << ": no copy (no such file: the name is a Windows device)" << std::endl;
      status = 1;
      continue;
    }
    if (entry == platform::FolderEntry::kEntered) {
      platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
      platform::RunCommand(FolderCommand(install_dir, bounding_box, preferences.OutputFolder));
      platform::ChangeDirectory(start_directory);
      continue;
    }
    const std::string wanted = FileOutputPath(item, preferences.OutputSize);
    const std::string output = ClaimName(wanted, taken_outputs, platform::NamesIgnoreCase());
    if (output != wanted) {
      std::cout << "copy named " << output << ", since " << wanted
                << " is the copy of an earlier item" << std::endl;
    }
    platform::RunCommand(FileCommandTo(install_dir, item, output, bounding_box));
  }
  return status;
}
