// Pixshrink: resizes dropped images with ImageMagick; without items, the
// settings menu.
#include <iostream>
#include <string>
#include <vector>

#include "batch.h"
#include "install_paths.h"
#include "menu.h"
#include "platform.h"
#include "preferences.h"
#include "usage.h"

namespace {

// A window of its own closes the moment Pixshrink ends: a failure stays on
// screen until the user has read it. Success closes it at once.
void HoldForReading() {
  std::cout << "Some files got no copy (see above). Press any key to close this window."
            << std::endl;
  platform::PendingKey pending;
  platform::ReadKey(pending);
}

// --help, --version and --desktop-launcher, each only as the sole argument:
// a drop always hands over paths, never such a word. -1 for anything else.
int RunOption(const std::string& argument, const std::string& program) {
  if (argument == "--help") {
    std::cout << UsageText(program, platform::HostPath(PreferencesFile)) << std::flush;
    return 0;
  }
  if (argument == "--version") {
    std::cout << VersionText() << std::flush;
    return 0;
  }
  if (argument == "--desktop-launcher") return platform::PlaceDesktopLauncher();
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::OpenClosedStandardStreams();
  platform::UseUtf8Console();
  Preferences preferences = LoadPreferences();
  const std::string bounding_box = BoundingBox(preferences.OutputSize);
  const bool window_of_its_own = platform::HasWindowOfItsOwn();
  if (window_of_its_own) platform::SetWindowTitle("Pixshrink");
  if (argc == 1) return RunSettingsMenu(preferences);
  const std::vector<std::string> items = platform::Arguments(argc, argv);
  if (items.size() == 1) {
    const int status = RunOption(items[0], ProgramName(argc > 0 ? argv[0] : "pixshrink"));
    if (status >= 0) return status;
  }
  const int status = ResizeDroppedItems(items, InstallDir, preferences, bounding_box);
  if (status != 0 && window_of_its_own) HoldForReading();
  return status;
}
