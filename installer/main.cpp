// installer: puts Pixshrink into its install folder and its shortcut on the
// user's desktop, every step through the command interpreter.
#include <fstream>
#include <iostream>
#include <string>

#include "install_steps.h"
#include "platform.h"

namespace {

// "set username > user.txt", read back, then "del user.txt": run in a
// folder of the installer's own, so that a user.txt of the user's in the
// shipped folder is neither replaced nor deleted. Without such a folder the
// steps run here, but only when no user.txt is here.
std::string AskUserName(bool& failed) {
  const std::string here = platform::CurrentDirectory();
  std::string why;
  const std::string own = platform::MakeOwnTemporaryFolder(why);
  if (own.empty() || !platform::ChangeDirectory(own)) {
    if (std::ifstream("user.txt")) {
      std::cout << "The user name was not asked: no folder of the installer's own ("
                << (own.empty() ? why : "it cannot be entered")
                << "), and user.txt here is not the installer's to replace." << std::endl;
      if (!own.empty()) platform::RemoveOwnTemporaryFolder(own);
      failed = true;
      return {};
    }
  }
  platform::RunCommand("set username > user.txt");
  std::string user_name;
  {
    std::ifstream answer("user.txt");
    user_name = UserNameFromSetOutput(answer);
  }
  platform::RunCommand("del user.txt");
  if (platform::CurrentDirectory() != here && !platform::ChangeDirectory(here)) {
    std::cout << "The installer cannot return to " << here << "." << std::endl;
    failed = true;
  }
  if (!own.empty()) platform::RemoveOwnTemporaryFolder(own);
  return user_name;
}

}  // namespace

int main() {
  platform::OpenClosedStandardStreams();
  platform::UseUtf8Console();  // also the code page of the user name that set writes
  // A step that fails makes the exit status 1; every step still runs. The
  // folder may exist already (a second install): the copies into it tell.
  int failed_steps = 0;
  const std::string make_folder = FolderCreationCommand();
  platform::RunCommand(make_folder);
  std::cout << make_folder << std::endl;  // shown after it has run

  for (const std::string& copy : ShippedFileCopyCommands()) {
    std::cout << copy << std::endl;
    if (platform::RunCommand(copy) != 0) ++failed_steps;
  }

  bool asking_failed = false;
  const std::string user_name = AskUserName(asking_failed);
  if (asking_failed) ++failed_steps;

  const std::string place_shortcut = DesktopShortcutCommand(user_name);
  std::cout << place_shortcut << std::endl;
  if (platform::RunCommand(place_shortcut) != 0) ++failed_steps;

  if (failed_steps > 0) {
    std::cout << "Pixshrink is not installed completely: " << failed_steps
              << (failed_steps == 1 ? " step" : " steps") << " failed (see above)." << std::endl;
  }
  platform::PauseForKey();
  return failed_steps > 0 ? 1 : 0;
}
