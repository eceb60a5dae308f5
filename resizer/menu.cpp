#include "menu.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "../platform/platform.h"
#include "console_text.h"
#include "menu_texts.h"

namespace {

bool IsYes(int key) { return key == 'y' || key == 'Y'; }

// Entries are typed a line at a time. Words typed after the entry on its line
// stay for the next entries, as in a console, where keys are read apart from
// the typed lines; so the next key is never taken from them.
struct TypedLine {
  std::string rest;
};

// One typed word; at the end of input the current value stands.
std::string ReadEntry(const std::string& current, TypedLine& line, bool& too_long) {
  std::cout.flush();
  std::string word;
  std::istringstream rest(line.rest);
  if (ReadSettingsWord(rest, word, too_long)) {
    line.rest.assign(std::istreambuf_iterator<char>(rest), std::istreambuf_iterator<char>());
    return word;
  }
  line.rest.clear();
  if (!ReadSettingsWord(std::cin, word, too_long)) return current;
  std::getline(std::cin, line.rest);
  return word;
}

// Batch runs read the file, so a value that could not be saved is not in
// force: the menu goes on showing the one that is.
void SaveAndKeep(const Preferences& changed, Preferences& preferences) {
  if (SavePreferences(changed)) preferences = changed;
}

// Asks whether `shown` is correct; a yes saves `changed` and keeps it.
void ConfirmAndSave(const std::string& shown, const Preferences& changed, Preferences& preferences,
                    platform::PendingKey& pending, const char* not_changed) {
  std::cout << "Is " << shown << " correct (y/n)?  ";
  if (IsYes(platform::ReadKey(pending))) {
    SaveAndKeep(changed, preferences);
  } else {
    std::cout << not_changed << std::endl;
  }
}

void HelpScreen(const Preferences& preferences, const std::string& bounding_box) {
  platform::ClearScreen();
  std::cout << BannerText();
  PrintWrapped(HelpText(preferences, bounding_box), std::cout);
}

void SizeScreen(Preferences& preferences, const std::string& bounding_box, TypedLine& line,
                platform::PendingKey& pending) {
  platform::ClearScreen();
  std::cout << BannerText() << "Output bounding box currently " << bounding_box << std::endl;
  std::cout << "Enter new size (e.g. 500, not 500x500): ";
  bool too_long = false;
  const std::string entry = ReadEntry(preferences.OutputSize, line, too_long);
  const std::string size = too_long ? "" : ValidSize(entry);
  if (size.empty()) {
    std::cout << "Size not changed: the size must be a whole number from 1 to 65535."
              << std::endl;
    return;
  }
  Preferences changed = preferences;
  changed.OutputSize = size;
  ConfirmAndSave(std::to_string(LeadingInteger(entry)), changed, preferences, pending, "Size not changed");
}

void FolderScreen(Preferences& preferences, TypedLine& line, platform::PendingKey& pending) {
  platform::ClearScreen();
  std::cout << BannerText() << "Output directory for folder operation currently "
            << preferences.OutputFolder << std::endl;
  std::cout << "Enter new directory: ";
  bool too_long = false;
  const std::string entry = ReadEntry(preferences.OutputFolder, line, too_long);
  const std::string problem = FolderNameProblem(entry, too_long);
  if (!problem.empty()) {
    std::cout << "Directory not changed: " << EscapedForConsole(problem) << "." << std::endl;
    return;
  }
  Preferences changed = preferences;
  changed.OutputFolder = entry;
  ConfirmAndSave(entry, changed, preferences, pending, "Directory not changed");
}

}  // namespace

int RunSettingsMenu(Preferences& preferences) {
  platform::PendingKey pending;
  TypedLine line;
  for (;;) {
    const std::string bounding_box = BoundingBox(preferences.OutputSize);
    std::cout << BannerText() << MenuText(preferences, bounding_box) << std::flush;
    switch (platform::ReadKey(pending)) {
      case '1':
        HelpScreen(preferences, bounding_box);
        break;
      case '2':
        SizeScreen(preferences, bounding_box, line, pending);
        break;
      case '3':
        FolderScreen(preferences, line, pending);
        break;
      case '4':
      case -1:  // no key can ever come: redrawing would never end
        return 0;
      default:
        continue;
    }
    platform::PauseForKey();
    platform::ClearScreen();
  }
}
