#include <gtest/gtest.h>

#include "posix_shell.h"

namespace {

using posix_shell::CommandLine;
using posix_shell::HostFolders;
using posix_shell::MapWindowsPath;
using posix_shell::ParseCommandLine;
using Words = std::vector<std::string>;

TEST(ParseCommandLine, SplitsOutsideQuotesAndKeepsQuotedTextWhole) {
  struct Case {
    const char* text;
    Words words;
  };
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
    EXPECT_FALSE(line.redirected) << c.text;
  }
}

TEST(ParseCommandLine, AnUnquotedGreaterThanRedirectsToTheNextWord) {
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

std::string HomeOfOthers(const std::string& user) {
  return user == "ann" ? "/home/ann" : "";
}

TEST(MapWindowsPath, MapsTheInstallFolderAndDesktopsOnly) {
  const HostFolders folders{"/h/me/.local/share/pixshrink", "me", "/h/me", HomeOfOthers};
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\PROGRA~1\PIXSHR~1\convert.exe)", "/h/me/.local/share/pixshrink/convert.exe"},
      {R"(c:\progra~1\pixshr~1\mogrify)", "/h/me/.local/share/pixshrink/mogrify"},
      {R"(C:\PROGRA~1\PIXSHR~1\)", "/h/me/.local/share/pixshrink/"},
      {R"(C:\PROGRA~1\PIXSHR~1)", "/h/me/.local/share/pixshrink"},
      {R"(C:\Program files\Pixshrink)", "/h/me/.local/share/pixshrink"},
      {R"(C:\PROGRAM FILES\PIXSHRINK\a\b.txt)", "/h/me/.local/share/pixshrink/a/b.txt"},
      {R"(C:\PROGRA~1\PIXSHR~12\x)", R"(C:\PROGRA~1\PIXSHR~12\x)"},
      {R"(C:\Program files\PixshrinkOther)", R"(C:\Program files\PixshrinkOther)"},
      {R"(C:\DOCUME~1\me\Desktop\Pixshrink.exe.lnk)", "/h/me/Desktop/Pixshrink.exe.lnk"},
      {R"(C:\docume~1\me\desktop\)", "/h/me/Desktop/"},
      {R"(C:\DOCUME~1\ann\Desktop\x)", "/home/ann/Desktop/x"},
      {R"(C:\DOCUME~1\nobody-known\Desktop\x)", R"(C:\DOCUME~1\nobody-known\Desktop\x)"},
      {R"(C:\DOCUME~1\\Desktop\Pixshrink.exe.lnk)", R"(C:\DOCUME~1\\Desktop\Pixshrink.exe.lnk)"},
      {R"(C:\DOCUME~1\me\Documents\x)", R"(C:\DOCUME~1\me\Documents\x)"},
      {R"(C:\pics\a.jpg)", R"(C:\pics\a.jpg)"},
      {"relative\\name.jpg", "relative\\name.jpg"},
      {"", ""},
  };
  for (const auto& [word, host] : cases) EXPECT_EQ(MapWindowsPath(word, folders), host) << word;
}

}  // namespace
