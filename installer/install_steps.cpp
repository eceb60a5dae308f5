/*
 * Builds the installer's command-interpreter lines as text: a mkdir of the install folder, one
 * copy per shipped file into it, and the shortcut copy onto the user's desktop. It also reads the
 * user name from set's output.
 */
#include "install_steps.h"

#include "install_paths.h"

namespace {

std::string CopyCommand(const std::string& source, const std::string& target) {
  return "copy \"" + source + "\" \"" + target + "\"";
}

}  // namespace

std::string FolderCreationCommand() {
  return "mkdir \"" + FolderWord(InstallDirLongName) + "\"";
}

std::vector<std::string> ShippedFileCopyCommands() {
  std::vector<std::string> commands;
  for (const char* name : {ConvertFileName, ResizerFileName, MogrifyFileName,
                           PreferencesFileName, ShortcutFileName}) {
    commands.push_back(CopyCommand(name, InstallDir + std::string(name)));
  }
  return commands;
}

std::string UserNameFromSetOutput(std::istream& answer) {
  std::string word;
  answer >> word;
  const std::size_t equals = word.find('=');
  // "USERNAME=NAME" gives "NAME"; a word without "=" is returned whole, and an empty stream gives
  // "".
  return equals == std::string::npos ? word : word.substr(equals + 1);
}

std::string DesktopShortcutCommand(const std::string& user_name) {
  const std::string desktop = "C:\\DOCUME~1\\" + user_name + "\\Desktop\\";
  return CopyCommand(ShortcutFileName, desktop + DesktopShortcutName);
}
