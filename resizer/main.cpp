// Pixshrink: resizes dropped images with ImageMagick; without items, the
// settings menu.
#include <string>
#include <vector>

#include "batch.h"
#include "install_paths.h"
#include "menu.h"
#include "platform.h"
#include "preferences.h"

int main(int argc, char* argv[]) {
  platform::UseUtf8Console();
  Preferences preferences = LoadPreferences();
  const std::string bounding_box = BoundingBox(preferences.OutputSize);
  if (argc == 1) return RunSettingsMenu(preferences);
  const std::vector<std::string> items = platform::Arguments(argc, argv);
  return ResizeDroppedItems(items, InstallDir, preferences, bounding_box);
}
