// The installer's command lines and its reading of the user name, as plain
// functions of text so that each step can be checked on its own.
#pragma once

#include <istream>
#include <string>
#include <vector>

// mkdir "C:\Program files\Pixshrink"
std::string FolderCreationCommand();

// The five copies of the shipped files into the install folder, in order.
std::vector<std::string> ShippedFileCopyCommands();

// The user's name from the text that "set username > user.txt" left: the
// first word, after its first "=" when it has one; "" when there is no word.
std::string UserNameFromSetOutput(std::istream& answer);

// copy "Shortcut to Pixshrink.exe.lnk" "C:\DOCUME~1\NAME\Desktop\Pixshrink.exe.lnk"
std::string DesktopShortcutCommand(const std::string& user_name);
