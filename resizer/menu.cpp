#include "menu.h"

#include <iostream>

#include "../platform/platform.h"
#include "menu_texts.h"

namespace {

bool IsYes(int key) { return key == 'y' || key == 'Y'; }

// One typed word; at the end of input the current value stands.
std::string ReadEntry(const std::string& current, bool& too_long) {
  std::cout.flush();
  std::string word;
  too_long = false;
  return ReadWord(std::cin, word, too_long) ? word : current;
}

void HelpScreen(const Preferences& preferences, const std::string& bounding_box) {
  platform::ClearScreen();
  std::cout << BannerText();
  PrintWrapped(HelpText(preferences, bounding_box), std::cout);
}

void SizeScreen(Preferences& preferences, const std::string& bounding_box,
                platform::PendingKey& pending) {
  platform::ClearScreen();
  std::cout << BannerText() << "Output bounding box currently " << bounding_box << std::endl;
  std::cout << "Enter new size (e.g. 500, not 500x500): ";
  bool too_long = false;
  const std::string entry = ReadEntry(preferences.OutputSize, too_long);
  const std::string size = too_long ? "" : ValidSize(entry);
  if (size.empty()) {
    std::cout << "Size not changed: the size must be a whole number from 1 to 65535."
              << std::endl;
    return;
  }
  std::cout << "Is " << LeadingInteger(entry) << " correct (y/n)?  ";
  if (IsYes(platform::ReadKey(pending))) {
    preferences.OutputSize = size;
    SavePreferences(preferences);
  } else {
    std::cout << "Size not changed" << std::endl;
  }
}

void FolderScreen(Preferences& preferences, platform::PendingKey& pending) {
  platform::ClearScreen();
  std::cout << BannerText() << "Output directory for folder operation currently "
            << preferences.OutputFolder << std::endl;
  std::cout << "Enter new directory: ";
  bool too_long = false;
  const std::string entry = ReadEntry(preferences.OutputFolder, too_long);
  if (too_long || !IsValidFolderName(entry)) {
    std::cout << "Directory not changed: the name must be one plain folder name, without"
                 " \\ / : * ? \" < > | % ! ^ &."
              << std::endl;
    return;
  }
  std::cout << "Is " << entry << " correct (y/n)?  ";
  if (IsYes(platform::ReadKey(pending))) {
    preferences.OutputFolder = entry;
    SavePreferences(preferences);
  } else {
    std::cout << "Directory not changed" << std::endl;
  }
}

}  // namespace

int RunSettingsMenu(Preferences& preferences) {
  platform::PendingKey pending;
  for (;;) {
    const std::string bounding_box = BoundingBox(preferences.OutputSize);
    std::cout << BannerText() << MenuText(preferences, bounding_box) << std::flush;
    switch (platform::ReadKey(pending)) {
      case '1':
        HelpScreen(preferences, bounding_box);
        break;
      case '2':
        SizeScreen(preferences, bounding_box, pending);
        break;
      case '3':
        FolderScreen(preferences, pending);
        break;
      case '4':
        return 0;
      case -1:
        return 0;  // no key can ever come: redrawing would never end
      default:
        continue;
    }
    platform::PauseForKey();
    platform::ClearScreen();
  }
}
