#include "install_steps.h"

namespace {

const char kProgramFiles[] = "C:\\PROGRA~1\\";
const char InstallFolderName[] = "Pixshrink";
const char InstallFolderShortName[] = "PIXSHR~1";
const char ShortcutFile[] = "Shortcut to Pixshrink.exe.lnk";
const char DesktopShortcutName[] = "Pixshrink.exe.lnk";

std::string CopyCommand(const std::string& source, const std::string& target) {
  return "copy \"" + source + "\" \"" + target + "\"";
}

}  // namespace

std::string FolderCreationCommand() {
  return std::string("mkdir \"C:\\Program files\\") + InstallFolderName + "\"";
}

std::vector<std::string> ShippedFileCopyCommands() {
  const std::string install_folder = std::string(kProgramFiles) + InstallFolderShortName;
  std::vector<std::string> commands;
  for (const char* name : {"convert.exe", "Pixshrink.exe", "mogrify.exe",
                           "pixshrink_preferences.txt", ShortcutFile}) {
    commands.push_back(CopyCommand(name, install_folder + "\\" + name));
  }
  return commands;
}

std::string UserNameFromSetOutput(std::istream& answer) {
  std::string word;
  answer >> word;
  const std::size_t equals = word.find('=');
  return equals == std::string::npos ? word : word.substr(equals + 1);
}

std::string DesktopShortcutCommand(const std::string& user_name) {
  const std::string desktop = "C:\\DOCUME~1\\" + user_name + "\\Desktop\\";
  return CopyCommand(ShortcutFile, desktop + DesktopShortcutName);
}
