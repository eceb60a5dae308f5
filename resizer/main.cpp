// Pixshrink: resizes dropped images with ImageMagick; without items, the
// settings menu.
#include <iostream>
#include <string>
#include <vector>

#include "batch.h"
#include "finished_notice.h"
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

// --help (or -h), --version and --desktop-launcher, each only as the sole
// argument, and --desktop-launcher --remove: a drop always hands over paths,
// never such words. -1 for anything else.
int RunOption(const std::vector<std::string>& arguments, const std::string& program) {
  if (arguments.size() == 2 && arguments[0] == "--desktop-launcher" &&
      arguments[1] == "--remove") {
    return platform::RemoveDesktopLauncher();
  }
  if (arguments.size() != 1) return -1;
  const std::string& argument = arguments[0];
  if (argument == "--help" || argument == "-h") {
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
  const int option_status = RunOption(items, ProgramName(argc > 0 ? argv[0] : "pixshrink"));
  if (option_status >= 0) return option_status;
  std::vector<CopyPlace> places;
  const int status = ResizeDroppedItems(items, InstallDir, preferences, bounding_box, &places);
  if (status != 0 && window_of_its_own) HoldForReading();
  // The window closes at once: the desktop says what was made, and where.
  if (status == 0 && window_of_its_own && !places.empty()) {
    const FinishedNotice notice = NoticeOfCopies(places);
    platform::ShowDesktopNotification(notice.summary, notice.body);
  }
  return status;
}
