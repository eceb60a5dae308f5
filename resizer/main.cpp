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
#include "run_options.h"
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

// A command line that cannot be run: one line that says why, and nothing
// made. A window of its own (a shortcut with a slip in its options) stays
// until it is read.
int RefuseCommandLine(const std::string& program, const std::string& problem,
                      bool window_of_its_own) {
  std::cerr << program << ": " << problem << std::endl;
  if (window_of_its_own) {
    std::cout << "Press any key to close this window." << std::endl;
    platform::PendingKey pending;
    platform::ReadKey(pending);
  }
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::OpenClosedStandardStreams();
  platform::UseUtf8Console();
  Preferences preferences = LoadPreferences();
  const bool window_of_its_own = platform::HasWindowOfItsOwn();
  if (window_of_its_own) platform::SetWindowTitle("Pixshrink");
  if (argc == 1) return RunSettingsMenu(preferences);
  const std::string program = ProgramName(argc > 0 ? argv[0] : "pixshrink");
  const CommandLine command_line = ParseCommandLine(platform::Arguments(argc, argv), program);
  switch (command_line.action) {
    case CommandLineAction::kMenu:
      // No arguments, not even the program's name (argc 0, which the menu
      // test above misses): batch mode with no items, which does nothing.
      return 0;
    case CommandLineAction::kHelp:
      std::cout << UsageText(program, platform::HostPath(PreferencesFile)) << std::flush;
      return 0;
    case CommandLineAction::kVersion:
      std::cout << VersionText() << std::flush;
      return 0;
    case CommandLineAction::kPlaceLauncher:
      return platform::PlaceDesktopLauncher();
    case CommandLineAction::kRemoveLauncher:
      return platform::RemoveDesktopLauncher();
    case CommandLineAction::kRefuse:
      return RefuseCommandLine(program, command_line.problem, window_of_its_own);
    case CommandLineAction::kResize:
      break;
  }
  // The box of this run only: the settings file never hears of it.
  if (!command_line.options.box.empty()) preferences.OutputSize = command_line.options.box;
  const std::string bounding_box = BoundingBox(preferences.OutputSize);
  BatchReport report;
  const int status = ResizeDroppedItems(command_line.items, InstallDir, preferences, bounding_box,
                                        command_line.options, &report);
  if (status != 0 && window_of_its_own) HoldForReading();
  // The window closes at once: the desktop says what was made, and where,
  // and what the closing line said (copies that show where they were taken).
  if (status == 0 && window_of_its_own && !report.places.empty()) {
    FinishedNotice notice = NoticeOfCopies(report.places);
    if (!report.closing_notice.empty()) notice.body += "\n" + report.closing_notice;
    platform::ShowDesktopNotification(notice.summary, notice.body);
  }
  return status;
}
