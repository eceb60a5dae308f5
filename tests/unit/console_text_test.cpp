/*
 * Checks three helpers that prepare file names for the terminal: escaping of control bytes and
 * invalid bytes, measuring display width in columns, and building a progress line of the form
 * count/total name that is trimmed to a column budget and then measured again with the width
 * helper.
 */
#include <gtest/gtest.h>

#include "console_text.h"
#include "folder_progress.h"

namespace {

TEST(EscapedForConsole, ControlCharactersAndStrayBytesAreShownNotSent) {
  // C0 controls, DEL, UTF-8-encoded C1 controls and bytes outside valid UTF-8 each become a
  // literal four-character \xNN escape, one per byte, while valid multibyte UTF-8 passes through
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"photo.jpg", "photo.jpg"},
      {"b\x1b]2;PWNED\a.jpg", "b\\x1b]2;PWNED\\x07.jpg"},
      {"\x1b[41mred.png", "\\x1b[41mred.png"},
      {"tab\tnew\nline\r.png", "tab\\x09new\\x0aline\\x0d.png"},
      {"del\x7f.png", "del\\x7f.png"},
      {"c1 \xc2\x9b" "31m.png", "c1 \\xc2\\x9b31m.png"},  // the 8-bit CSI
      {"stray \xff\xc3 byte", "stray \\xff\\xc3 byte"},
      {"\xc3\xa4pfel \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7.jpg",
       "\xc3\xa4pfel \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7.jpg"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(EscapedForConsole(name), shown) << shown;
}

TEST(DisplayWidth, WideCharactersTakeTwoColumnsCombiningMarksNone) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"abc", 3},
      {"\xc3\xa4pfel", 5},                      // äpfel
      {"\xe6\x97\xa5\xe6\x9c\xac.jpg", 8},      // 日本.jpg
      {"\xed\x95\x9c", 2},                      // 한
      {"\xef\xbc\xa1", 2},                      // full-width A
      {"\xf0\x9f\x93\xb7", 2},                  // camera emoji
      {"a\xcc\x88", 1},                         // a and a combining diaeresis
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
}

TEST(ProgressLine, FitsTheWidthCountingColumnsNotBytes) {
  struct Case {
    std::string name;
    std::size_t width;
    std::string line;
  };
  const std::string wide = "\xe6\x97\xa5";  // 日, two columns
  // Worked case: the prefix "3/41 " takes 5 columns and the ellipsis 3, so width 20 leaves 12
  // columns, exactly "a-rather-lon"; at width 14 only 6 remain, which is three wide characters.
  const Case cases[] = {
      {"photo.jpg", 40, "3/41 photo.jpg"},
      {"a-rather-long-file-name.jpg", 20, "3/41 a-rather-lon..."},
      // A wide character that would cross the edge is left out whole.
      {wide + wide + wide + wide + wide + wide + wide + wide, 14, "3/41 " + wide + wide + wide + "..."},
      {"\x1b[41m.jpg", 40, "3/41 \\x1b[41m.jpg"},
  };
  for (const Case& c : cases) {
    const std::string line = ProgressLine(3, 41, c.name, c.width);
    EXPECT_EQ(line, c.line);
    // Checked on its own, so a line wider than the budget fails even when it matches the expected
    // string.
    EXPECT_LE(DisplayWidth(line), c.width);
  }
}

}  // namespace
