/*
 * Tests how Windows-style command lines and paths are carried over to a POSIX host.
 * ParseCommandLine splits a line into words plus an optional > target. MapWindowsPath maps the
 * install folder and the desktop folders onto host folders taken from a HostFolders value.
 * MapWindowsPathToRead also falls back to the program folder for files the user's copy lacks.
 * DesktopFromUserDirs and UserDesktopFolder find the user's desktop from the user-dirs file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "posix_shell.h"

namespace {

using posix_shell::CommandLine;
using posix_shell::DesktopFromUserDirs;
using posix_shell::MapWindowsPathToRead;
using posix_shell::UserDesktopFolder;
using posix_shell::HostFolders;
using posix_shell::MapWindowsPath;
using posix_shell::ParseCommandLine;
using Words = std::vector<std::string>;

TEST(ParseCommandLine, SplitsOutsideQuotesAndKeepsQuotedTextWhole) {
  struct Case {
    const char* text;
    Words words;
  };
  // The quoting rules, case by case: a doubled quote inside quotes gives one literal quote, and
  // quotes may open mid-word and join the text around them. An empty pair makes an empty word, and
  // an unclosed quote runs to the end of the line. Shell characters, tabs, newlines and high bytes
  // inside quotes are kept exactly.
  const Case cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"mkdir resized", {"mkdir", "resized"}},
      {"  a\t\tb  ", {"a", "b"}},
      {R"(C:\x\convert.exe "C:\My Pictures\a.jpg" -resize 800x800 "C:\My Pictures\a_800.jpg")",
       {R"(C:\x\convert.exe)", R"(C:\My Pictures\a.jpg)", "-resize", "800x800",
        R"(C:\My Pictures\a_800.jpg)"}},
      {R"(copy "a b" c)", {"copy", "a b", "c"}},
      {R"("quo""te")", {"quo\"te"}},
      {R"("""""")", {"\"\""}},
      {R"("")", {""}},
      {R"(x "" y)", {"x", "", "y"}},
      {R"(ab"c d"ef)", {"abc def"}},
      {"\"a;b&c|d$(e)`f`*?>g\"", {"a;b&c|d$(e)`f`*?>g"}},
      {"\"tab\there\nnewline\"", {"tab\there\nnewline"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"\"\xff\xfe\"", {"\xff\xfe"}},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.text);
    EXPECT_EQ(line.words, c.words) << c.text;
    // None of these lines has an unquoted >, including the one with > inside quotes, so none may
    // be marked as redirected.
    EXPECT_FALSE(line.redirected) << c.text;
  }
}

TEST(ParseCommandLine, AnUnquotedGreaterThanRedirectsToTheNextWord) {
  // The > may be spaced or touch either neighbour, and its target may be quoted. Both the > and
  // its target are left out of the words.
  const std::pair<const char*, const char*> cases[] = {
      {"set username > user.txt", "user.txt"},
      {"set username >user.txt", "user.txt"},
      {"set username>\"my file.txt\"", "my file.txt"},
  };
  for (const auto& [text, target] : cases) {
    const CommandLine line = ParseCommandLine(text);
    EXPECT_EQ(line.words, (Words{"set", "username"})) << text;
    EXPECT_TRUE(line.redirected) << text;
    EXPECT_EQ(line.redirect_target, target) << text;
  }
}

// Only 'ann' has a known home here. Any other name gives an empty string, and MapWindowsPath then
// leaves that user's desktop path unchanged.
std::string HomeOfOthers(const std::string& user) {
  return user == "ann" ? "/home/ann" : "";
}

// The current user is 'me', with a desktop that is not named Desktop. This shows the mapping uses
// the given desktop folder rather than building one from the home.
const HostFolders kFolders{"/h/me/.local/share/pixshrink", "me", "/h/me", "/h/me/Schreibtisch",
                           HomeOfOthers, "/usr/lib/pixshrink", "/h/me/.local/share", "/h/me/.config"};

TEST(MapWindowsPath, MapsTheInstallFolderAndDesktopsOnly) {
  // The install folder matches in its short 8.3 form and its long name, in any letter case, with
  // or without a trailing backslash. The rest of the path gets slashes in place of backslashes.
  // Names that only begin like the folder, such as PIXSHR~12 or PixshrinkOther, do not match. The
  // current user's desktop maps to the host desktop and ann's maps to Desktop in her home. Unknown
  // or empty user names, other folders under DOCUME~1, other drives, relative paths and the empty
  // string come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\PROGRA~1\PIXSHR~1\convert.exe)", "/h/me/.local/share/pixshrink/convert.exe"},
      {R"(c:\progra~1\pixshr~1\mogrify)", "/h/me/.local/share/pixshrink/mogrify"},
      {R"(C:\PROGRA~1\PIXSHR~1\)", "/h/me/.local/share/pixshrink/"},
      {R"(C:\PROGRA~1\PIXSHR~1)", "/h/me/.local/share/pixshrink"},
      {R"(C:\Program files\Pixshrink)", "/h/me/.local/share/pixshrink"},
      {R"(C:\PROGRAM FILES\PIXSHRINK\a\b.txt)", "/h/me/.local/share/pixshrink/a/b.txt"},
      {R"(C:\PROGRA~1\PIXSHR~1\Shortcut to Pixshrink.exe.lnk)",
       "/h/me/.local/share/pixshrink/Shortcut to Pixshrink.exe.lnk"},
      {R"(C:\PROGRA~1\PIXSHR~12\x)", R"(C:\PROGRA~1\PIXSHR~12\x)"},
      {R"(C:\Program files\PixshrinkOther)", R"(C:\Program files\PixshrinkOther)"},
      {R"(C:\DOCUME~1\me\Desktop\x.png)", "/h/me/Schreibtisch/x.png"},
      {R"(C:\docume~1\me\desktop\)", "/h/me/Schreibtisch/"},
      {R"(C:\DOCUME~1\ann\Desktop\x)", "/home/ann/Desktop/x"},
      {R"(C:\DOCUME~1\nobody-known\Desktop\x)", R"(C:\DOCUME~1\nobody-known\Desktop\x)"},
      {R"(C:\DOCUME~1\\Desktop\Pixshrink.exe.lnk)", R"(C:\DOCUME~1\\Desktop\Pixshrink.exe.lnk)"},
      {R"(C:\DOCUME~1\me\Documents\x)", R"(C:\DOCUME~1\me\Documents\x)"},
      {R"(C:\pics\a.jpg)", R"(C:\pics\a.jpg)"},
      {"relative\\name.jpg", "relative\\name.jpg"},
      {"", ""},
  };
  for (const auto& [word, host] : cases) EXPECT_EQ(MapWindowsPath(word, kFolders), host) << word;
}

TEST(MapWindowsPath, AShortcutOnADesktopIsALauncher) {
  // On a desktop path, only a final .lnk extension, in any case, becomes .desktop, so the copied
  // shortcut arrives as a launcher. A .lnk in the middle of the name, or lnk without a dot, is
  // left alone.
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\DOCUME~1\me\Desktop\Pixshrink.exe.lnk)", "/h/me/Schreibtisch/Pixshrink.exe.desktop"},
      {R"(C:\DOCUME~1\ann\Desktop\Pixshrink.exe.lnk)", "/home/ann/Desktop/Pixshrink.exe.desktop"},
      {R"(C:\DOCUME~1\me\Desktop\SHOUT.LNK)", "/h/me/Schreibtisch/SHOUT.desktop"},
      {R"(C:\DOCUME~1\me\Desktop\a.lnk.txt)", "/h/me/Schreibtisch/a.lnk.txt"},
      {R"(C:\DOCUME~1\me\Desktop\alnk)", "/h/me/Schreibtisch/alnk"},
  };
  for (const auto& [word, host] : cases) EXPECT_EQ(MapWindowsPath(word, kFolders), host) << word;
}

// These paths count as existing, and every other path counts as absent.
bool ExistsInTheseFolders(const std::string& path) {
  for (const char* present : {"/h/me/.local/share/pixshrink/pixshrink_preferences.txt",
                              "/usr/lib/pixshrink/pixshrink_preferences.txt",
                              "/usr/lib/pixshrink/convert.exe", "/h/me/Schreibtisch/x",
                              "/usr/lib/pixshrink/Desktop/x"}) {
    if (path == present) return true;
  }
  return false;
}

TEST(MapWindowsPathToRead, FallsBackToTheProgramsFolderForWhatTheUserLacks) {
  // Traced: the preferences file exists in the user's copy, so that path wins. convert.exe exists
  // only in the program folder, so the read falls back there, also for the long folder name.
  // mogrify.exe exists nowhere, so the user's path is returned. Desktop paths and paths elsewhere
  // map as in MapWindowsPath.
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\PROGRA~1\PIXSHR~1\pixshrink_preferences.txt)",
       "/h/me/.local/share/pixshrink/pixshrink_preferences.txt"},
      {R"(C:\PROGRA~1\PIXSHR~1\convert.exe)", "/usr/lib/pixshrink/convert.exe"},
      {R"(c:\program files\pixshrink\convert.exe)", "/usr/lib/pixshrink/convert.exe"},
      {R"(C:\PROGRA~1\PIXSHR~1\mogrify.exe)", "/h/me/.local/share/pixshrink/mogrify.exe"},
      {R"(C:\DOCUME~1\me\Desktop\y)", "/h/me/Schreibtisch/y"},
      {R"(C:\pics\a.jpg)", R"(C:\pics\a.jpg)"},
  };
  for (const auto& [word, host] : cases) {
    EXPECT_EQ(MapWindowsPathToRead(word, kFolders, ExistsInTheseFolders), host) << word;
  }

  // With no program folder known there is nowhere to fall back to, so the user's path is returned
  // even though convert.exe is absent there.
  HostFolders unknown_program = kFolders;
  unknown_program.program_folder.clear();
  EXPECT_EQ(MapWindowsPathToRead(R"(C:\PROGRA~1\PIXSHR~1\convert.exe)", unknown_program,
                                 ExistsInTheseFolders),
            "/h/me/.local/share/pixshrink/convert.exe");
}

TEST(DesktopFromUserDirs, ReadsTheDesktopLineAsTheShellWould) {
  // The last XDG_DESKTOP_DIR line wins. Spaces around =, a CRLF ending and missing quotes are
  // tolerated, and a backslash escapes a quote. $HOME becomes the given home and a trailing slash
  // is dropped. Commented lines, relative paths, a longer variable such as $HOMEWORK, a longer key
  // and empty text all give an empty result.
  const std::pair<const char*, const char*> cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/h/me/Schreibtisch"},
      {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\r\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       "/h/me/Bureau"},
      {"  XDG_DESKTOP_DIR = \"/srv/desks/me/\"\n", "/srv/desks/me"},
      {"XDG_DESKTOP_DIR=$HOME/Plain\n", "/h/me/Plain"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", "/h/me"},
      {"XDG_DESKTOP_DIR=\"$HOME/Mein \\\"Tisch\\\"\"", "/h/me/Mein \"Tisch\""},
      {"XDG_DESKTOP_DIR=\"$HOME/Old\"\nXDG_DESKTOP_DIR=\"$HOME/New\"\n", "/h/me/New"},
      {"#XDG_DESKTOP_DIR=\"$HOME/Commented\"\n", ""},
      {"XDG_DESKTOP_DIR=\"Relative\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", ""},
      {"XDG_DESKTOP_DIRS=\"$HOME/Other\"\n", ""},
      {"", ""},
  };
  for (const auto& [text, desktop] : cases) {
    EXPECT_EQ(DesktopFromUserDirs(text, "/h/me"), desktop) << text;
  }
}

// A real folder, removed again, for the file the user's session keeps.
class UserDesktopFolderTest : public ::testing::Test {
 protected:
  // Each test gets its own fresh temporary folder, so a user-dirs.dirs written in one test cannot
  // reach another.
  void SetUp() override {
    char name[] = "/tmp/pixshrink-user-dirs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    config_ = name;
  }
  // The file is removed first, because rmdir only removes an empty folder.
  void TearDown() override {
    std::remove((config_ + "/user-dirs.dirs").c_str());
    rmdir(config_.c_str());
  }
  // The file is written in binary mode so the text reaches it byte for byte, with no line-end
  // conversion.
  void WriteUserDirs(const std::string& text) {
    std::ofstream(config_ + "/user-dirs.dirs", std::ios::binary) << text;
  }
  std::string config_;
};

// Desktop in the home is the fallback both when the file is missing and when it has no desktop
// line.
TEST_F(UserDesktopFolderTest, TheNamedDesktopElseDesktopInTheHome) {
  EXPECT_EQ(UserDesktopFolder("/home/u", config_), "/home/u/Desktop") << "no file";
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(UserDesktopFolder("/home/u", config_), "/home/u/Desktop") << "no desktop line";
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(UserDesktopFolder("/home/u", config_), "/home/u/Schreibtisch");
}

}  // namespace
