/*
 * Tests how a desktop launcher is built for POSIX desktops. ExecWord turns a program path into one
 * quoted word for an Exec key, escaping it for both the quoting and the key file. LauncherEntry
 * takes the shipped shortcut text and rewrites it so its Icon and Exec lines point at the given
 * paths.
 */
#include "posix_launcher.h"

#include <gtest/gtest.h>

namespace {

TEST(ExecWord, QuotesAndEscapesAsTheDesktopEntrySpecificationAsks) {
  const struct {
    const char* path;
    const char* word;
  } cases[] = {
      {"/usr/lib/pixshrink/Pixshrink.exe", R"("/usr/lib/pixshrink/Pixshrink.exe")"},
      {"/home/a b/Pixshrink.exe", R"("/home/a b/Pixshrink.exe")"},
      // $ ` " \ get a backslash inside the quotes, and every backslash is
      // doubled again for the key file; % is a field code unless doubled.
      {"/x/$HOME`id`\"q\"/50%F", R"("/x/\\$HOME\\`id\\`\\"q\\"/50%%F")"},
      {"/x/back\\slash", R"("/x/back\\\\slash")"},
      {"/x/new\nline", R"("/x/new\nline")"},
  };
  for (const auto& c : cases) EXPECT_EQ(posix_launcher::ExecWord(c.path), c.word) << c.path;
}

TEST(LauncherEntry, IsTheShortcutWithItsProgramAndIconInPlace) {
  // The leading comment lines are dropped and replaced by one header line. Type, Name and Terminal
  // keep their order and values, and only Icon and Exec are replaced.
  const std::string shortcut =
      "# Ships as the shortcut\n"
      "# of the installer.\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Pixshrink\n"
      "Icon=pixshrink\n"
      "Exec=env \"-S\\\\${HOME}/.local/share/pixshrink/Pixshrink.exe\" %F\n"
      "Terminal=true\n";
  // The install path contains a space, so the new Exec line carries it inside quotes. The line
  // sets a variable through env and keeps the %F field code, so opened files are still passed on.
  EXPECT_EQ(posix_launcher::LauncherEntry(shortcut, "/opt/My Apps/Pixshrink.exe",
                                          "/opt/My Apps/pixshrink.svg"),
            "# Written by pixshrink --desktop-launcher.\n"
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Pixshrink\n"
            "Icon=/opt/My Apps/pixshrink.svg\n"
            "Exec=env PIXSHRINK_STARTED_FROM=desktop \"/opt/My Apps/Pixshrink.exe\" %F\n"
            "Terminal=true\n");
}

}  // namespace
