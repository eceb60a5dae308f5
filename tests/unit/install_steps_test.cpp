/*
 * Checks the fixed command lines the installer runs: the install folder creation, the copies of
 * the shipped files into the short-form install path, and the copy of the shortcut onto a user's
 * desktop. It also checks how a user name is taken from the output of a set command, which is the
 * name DesktopShortcutCommand puts into the desktop path.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "install_steps.h"

namespace {

// UserNameFromSetOutput reads from a stream, so the text is wrapped in an istringstream first.
std::string UserName(const std::string& set_output) {
  std::istringstream answer(set_output);
  return UserNameFromSetOutput(answer);
}

TEST(InstallSteps, CommandLinesAreExactlyTheDocumentedOnes) {
  EXPECT_EQ(FolderCreationCommand(), R"(mkdir "C:\Program files\Pixshrink")");
  EXPECT_EQ(ShippedFileCopyCommands(), (std::vector<std::string>{
      R"(copy "convert.exe" "C:\PROGRA~1\PIXSHR~1\convert.exe")",
      R"(copy "Pixshrink.exe" "C:\PROGRA~1\PIXSHR~1\Pixshrink.exe")",
      R"(copy "mogrify.exe" "C:\PROGRA~1\PIXSHR~1\mogrify.exe")",
      R"(copy "pixshrink_preferences.txt" "C:\PROGRA~1\PIXSHR~1\pixshrink_preferences.txt")",
      R"(copy "Shortcut to Pixshrink.exe.lnk" "C:\PROGRA~1\PIXSHR~1\Shortcut to Pixshrink.exe.lnk")",
  }));
  EXPECT_EQ(DesktopShortcutCommand("jdoe"),
            R"(copy "Shortcut to Pixshrink.exe.lnk" "C:\DOCUME~1\jdoe\Desktop\Pixshrink.exe.lnk")");
  // An empty user name is not refused; it just leaves two backslashes back to back where the name
  // would go.
  EXPECT_EQ(DesktopShortcutCommand(""),
            R"(copy "Shortcut to Pixshrink.exe.lnk" "C:\DOCUME~1\\Desktop\Pixshrink.exe.lnk")");
}

TEST(InstallSteps, UserNameIsTheFirstWordAfterItsFirstEqualsSign) {
  // The cases trace the rule. Only the first line with text counts, and the part up to its first
  // '=' is dropped. The word then ends at whitespace, so 'John Doe' gives 'John' while 'a=b' keeps
  // its later '='. A line with no '=' is taken whole, and empty or blank input gives ''.
  const std::pair<std::string, std::string> cases[] = {
      {"USERNAME=jdoe\r\n", "jdoe"},
      {"USERNAME=John Doe\n", "John"},
      {"USERNAME=a=b\n", "a=b"},
      {"USERNAME=\n", ""},
      {"jdoe\n", "jdoe"},
      {"\n\n  \t\r\nUSERNAME=jdoe\nUSERNAMES=other\n", "jdoe"},
      {"USERNAME=Maximilian.Mustermann-Longname\n", "Maximilian.Mustermann-Longname"},
      {"", ""},
      {" \n\t", ""},
      {"=x", "x"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(UserName(text), name) << text;
}

}  // namespace
