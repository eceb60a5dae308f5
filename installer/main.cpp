// installer: puts Pixshrink into its install folder and its shortcut on the
// user's desktop, every step through the command interpreter.
#include <fstream>
#include <iostream>
#include <string>

#include "install_steps.h"
#include "platform.h"

int main() {
  platform::OpenClosedStandardStreams();
  platform::UseUtf8Console();  // also the code page of the user name that set writes
  const std::string make_folder = FolderCreationCommand();
  platform::RunCommand(make_folder);
  std::cout << make_folder << std::endl;  // shown after it has run

  for (const std::string& copy : ShippedFileCopyCommands()) {
    std::cout << copy << std::endl;
    platform::RunCommand(copy);
  }

  platform::RunCommand("set username > user.txt");
  std::string user_name;
  {
    std::ifstream answer("user.txt");
    user_name = UserNameFromSetOutput(answer);
  }
  platform::RunCommand("del user.txt");

  const std::string place_shortcut = DesktopShortcutCommand(user_name);
  std::cout << place_shortcut << std::endl;
  platform::RunCommand(place_shortcut);

  platform::PauseForKey();
  return 0;
}
