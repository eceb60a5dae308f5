/*
 * Tests the reading of the preferences file and the checks behind it. PreferencesFromText takes
 * the first two whitespace-separated words as output size and output folder, and keeps a default
 * for each one that is missing or invalid. Underneath it are ReadSettingsWord, LeadingInteger,
 * ValidSize and the folder-name checks. PreferencesTextAsUtf8 and IsValidUtf8 bring an editor's
 * saved bytes to UTF-8, and BoundingBox forms the size box shown in the menu.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "preferences.h"
#include "preferences_encoding.h"

namespace {

// PreferencesFromText reads from a stream, so the text is wrapped in an istringstream.
Preferences FromText(const std::string& text) {
  std::istringstream in(text);
  return PreferencesFromText(in);
}

TEST(PreferencesFromText, ReadsTwoWordsAndKeepsDefaultsForWhatIsMissingOrInvalid) {
  struct Case {
    const char* name;
    std::string text;
    const char* size;
    const char* folder;
  };
  // The defaults are 800 and resized, and each word is judged on its own, so a bad size still lets
  // a good folder through. Only a complete UTF-8 mark is skipped; half of one stays stuck to the
  // size word and makes it no number. A word longer than allowed, or holding a separator, device
  // name, leading @ or - or control byte, leaves the folder at its default. Words after the second
  // are ignored.
  const Case cases[] = {
      {"empty", "", "800", "resized"},
      {"blank", "  \n\t\r\n \v\f", "800", "resized"},
      {"one word", "640", "640", "resized"},
      {"one word and a line end", "640\n", "640", "resized"},
      {"two lines", "640\nthumbs\n", "640", "thumbs"},
      {"one line", "640 \t thumbs", "640", "thumbs"},
      {"CR LF", "640\r\nthumbs\r\n", "640", "thumbs"},
      {"indented after blank lines", "\n\n   640\n\n\tthumbs", "640", "thumbs"},
      {"further words ignored", "640\nthumbs\nmore words here\n", "640", "thumbs"},
      {"folder of two words", "640\nmy pictures\n", "640", "my"},
      {"byte-order mark", "\xEF\xBB\xBF" "640\nthumbs\n", "640", "thumbs"},
      {"half a byte-order mark", "\xEF\xBB" "640\nthumbs\n", "800", "thumbs"},
      {"size as a box", "500x500\nthumbs", "500", "thumbs"},
      {"leading zeros", "0640\nthumbs", "640", "thumbs"},
      {"size not a number", "abc\nthumbs", "800", "thumbs"},
      {"size zero", "0\nthumbs", "800", "thumbs"},
      {"size negative", "-5\nthumbs", "800", "thumbs"},
      {"size too large", "65536\nthumbs", "800", "thumbs"},
      {"largest size", "65535\nthumbs", "65535", "thumbs"},
      {"huge digit string", std::string(400, '9') + "\nthumbs", "800", "thumbs"},
      {"folder with a slash", "640\n../up\n", "640", "resized"},
      {"folder is dot dot", "640\n..\n", "640", "resized"},
      {"folder with a pipe", "640\na|b\n", "640", "resized"},
      {"folder is a device", "640\nnul.txt\n", "640", "resized"},
      {"folder is a list of names", "640\n@list\n", "640", "resized"},
      {"folder is an option", "640\n-quality\n", "640", "resized"},
      {"folder with a comma", "640\na,b\n", "640", "resized"},
      {"folder too long", "640\n" + std::string(300, 'a'), "640", "resized"},
      {"binary bytes", std::string("\x01\x02\x00\xff", 4) + " \x7f\x80", "800", "\x7f\x80"},
      {"control byte in folder", "640 a\x1b" "b", "640", "resized"},
  };
  for (const Case& c : cases) {
    const Preferences p = FromText(c.text);
    EXPECT_EQ(p.OutputSize, c.size) << c.name;
    EXPECT_EQ(p.OutputFolder, c.folder) << c.name;
  }
}

// ReadSettingsWord skips leading whitespace and stops before the whitespace that ends a word,
// leaving it in the stream. A word longer than kLongestWord is cut to that length with too_long
// set, and its remaining characters are consumed, since the next read gives 'three'.
TEST(ReadSettingsWord, LeavesTheEndingWhitespaceAndReportsOverlongWords) {
  std::istringstream in("  one\ttwo\n" + std::string(1000, 'x') + " three");
  std::string word;
  bool too_long = true;
  ASSERT_TRUE(ReadSettingsWord(in, word, too_long));
  EXPECT_EQ(word, "one");
  EXPECT_FALSE(too_long);
  EXPECT_EQ(in.peek(), '\t');
  ASSERT_TRUE(ReadSettingsWord(in, word, too_long));
  EXPECT_EQ(word, "two");
  ASSERT_TRUE(ReadSettingsWord(in, word, too_long));
  EXPECT_TRUE(too_long);
  EXPECT_EQ(word.size(), kLongestWord);
  ASSERT_TRUE(ReadSettingsWord(in, word, too_long));
  EXPECT_EQ(word, "three");
  EXPECT_FALSE(ReadSettingsWord(in, word, too_long));
  EXPECT_EQ(word, "three");  // a failed read leaves the target alone
}

TEST(LeadingInteger, ReadsSignAndLeadingDigits) {
  // An optional sign and the digits after it are read, stopping at the first non-digit. No digits
  // gives 0, and values beyond int's range saturate at its limits instead of wrapping.
  const std::pair<const char*, int> cases[] = {
      {"500", 500},   {"500x500", 500}, {"abc", 0},     {"-5", -5},
      {"12abc", 12},  {"+7", 7},        {"-", 0},       {"", 0},
      {"99999999999", 2147483647},      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [word, value] : cases) EXPECT_EQ(LeadingInteger(word), value) << word;
}

TEST(ValidSize, KeepsOneToTheLargestJpegEdgeAsItsNumber) {
  // The size is rebuilt from its number, so leading zeros and a box suffix disappear. Anything
  // outside 1 to 65535, the range two JPEG size bytes hold, gives an empty string.
  EXPECT_EQ(ValidSize("1"), "1");
  EXPECT_EQ(ValidSize("65535"), "65535");
  EXPECT_EQ(ValidSize("0500"), "500");
  EXPECT_EQ(ValidSize("500x500"), "500");
  EXPECT_EQ(ValidSize("0"), "");
  EXPECT_EQ(ValidSize("65536"), "");
  EXPECT_EQ(ValidSize("-640"), "");
  EXPECT_EQ(ValidSize("x"), "");
}

TEST(IsValidFolderName, AcceptsOnePlainNameOnly) {
  for (const char* good : {"resized", "thumbs", "my-pics_2", "a.b", "COM0", "console", "\xc3\xa9t\xc3\xa9"}) {
    EXPECT_TRUE(IsValidFolderName(good)) << good;
  }
  // The refused names include path separators, a drive colon, wildcard and quoting characters, and
  // characters the Windows command interpreter expands. A trailing dot, reserved device names in
  // any case or with an extension, and control bytes are refused too. COM0 and console pass,
  // because only COM1 to COM9 and the exact device names are reserved.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "a*", "a?", "a\"b", "<a", "a>",
                          "a|b", "%PATH%", "a!", "a^", "a&b", "end.", "CON", "prn", "Aux.txt",
                          "NUL", "com1", "LPT9.x", "tab\there", "\x1b[31m"}) {
    EXPECT_FALSE(IsValidFolderName(bad)) << bad;
  }
}

TEST(IsValidFolderName, RefusesWhatImageMagickOrTheWindowsInterpreterWouldRead) {
  // @ and - are refused only at the start, where ImageMagick reads them as a list file or an
  // option; later in a name they pass. Comma, semicolon and equals are refused anywhere.
  const std::pair<const char*, bool> cases[] = {
      {"@list", false},    {"@", false},         {"-resize", false},  {"-", false},
      {"a,b", false},      {"a;b", false},       {"a=b", false},      {",", false},
      {"thumbs;", false},  {"=x", false},        {"a@b", true},       {"a-b", true},
      {"thumbs-", true},   {"thumbs@", true},    {"_-x", true},       {"+x", true},
  };
  for (const auto& [word, valid] : cases) EXPECT_EQ(IsValidFolderName(word), valid) << word;
}

TEST(FolderNameProblem, SaysWhichRuleTheNameBroke) {
  // The result is the reason shown to the user, or an empty string for a valid name. A name of 255
  // characters is still accepted.
  const std::pair<std::string, std::string> cases[] = {
      {"resized", ""},
      {"nul", "nul is a Windows device name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also with "
              "an extension)"},
      {"con.txt", "con.txt is a Windows device name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9, "
                  "also with an extension)"},
      {std::string(300, 'f'), "the name is too long (at most 255 characters)"},
      {std::string(255, 'f'), ""},
      {"a|b", "the name holds |, and no folder name may hold any of "
              "\\ / : * ? \" < > | % ! ^ & , ; ="},
      {"../elsewhere", "the name holds /, and no folder name may hold any of "
                       "\\ / : * ? \" < > | % ! ^ & , ; ="},
      {"tab\there", "the name holds a control character"},
      {"@list", "the name may not begin with @ (ImageMagick reads it as a list of file names)"},
      {"-x", "the name may not begin with - (ImageMagick takes it for an option)"},
      {"end.", "the name may not end with a dot (Windows drops it)"},
      {".", ". is the dropped folder itself, not a folder in it"},
      {"..", ".. is the folder above the dropped folder, not a folder in it"},
      {"", "the name is empty"},
  };
  for (const auto& [word, problem] : cases) {
    EXPECT_EQ(FolderNameProblem(word, false), problem) << word;
  }
  // With the second argument true, the too-long message is given even for a short name.
  EXPECT_EQ(FolderNameProblem("fff", true), "the name is too long (at most 255 characters)");
}

TEST(PreferencesTextAsUtf8, ReadsWhatEditorsSave) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const std::string resume = "r\xC3\xA9sum\xC3\xA9";
  // Case by case: a UTF-8 mark is stripped, and text that is already valid UTF-8 passes unchanged.
  // A UTF-16 mark in either byte order selects UTF-16, where surrogate pairs join into one
  // character. A lone surrogate or an odd last byte becomes one substitute character, the same in
  // both cases. Anything else is read as Windows-1252 byte by byte, so overlong forms, encoded
  // surrogates and cut sequences come out as several characters each.
  const Case cases[] = {
      {"UTF-8", "500\r\n" + resume + "\r\n", "500\r\n" + resume + "\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "500\n" + resume, "500\n" + resume},
      {"empty", "", ""},
      {"UTF-16 LE", std::string("\xFF\xFE" "5\0" "0\0" "0\0" "\r\0\n\0" "r\0\xE9\0", 16),
       "500\r\nr\xC3\xA9"},
      {"UTF-16 BE", std::string("\xFE\xFF" "\0" "5\0" "0\0" "0\0\n" "\x04\x24", 12),
       "500\n\xD0\xA4"},
      {"UTF-16 LE, a pair of surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
       "\xF0\x9F\x98\x80"},
      {"UTF-16 LE, a lone surrogate", std::string("\xFF\xFE\x3D\xD8" "a\0", 6),
       "\xEF\xBF\xBD" "a"},
      {"UTF-16 LE, an odd last byte", std::string("\xFF\xFE" "a\0" "b", 5), "a\xEF\xBF\xBD"},
      {"ANSI (Windows-1252)", "500\r\nr\xE9sum\xE9\r\n", "500\r\n" + resume + "\r\n"},
      {"ANSI, the euro and quotes", "\x80\x93\x9F", "\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8"},
      {"an overlong form is no UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"a cut sequence is no UTF-8", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"},
  };
  for (const Case& c : cases) EXPECT_EQ(PreferencesTextAsUtf8(c.bytes), c.text) << c.name;
}

TEST(IsValidUtf8, KeepsToTheStandard) {
  // Valid UTF-8 is held to the standard's limits: stray continuation bytes, cut or broken
  // sequences, overlong forms, surrogates and values past the last code point are all refused.
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // the last code point
      {"\xF4\x90\x80\x80", false},  // past it
      {"\xC1\xBF", false},            // overlong
      {"\xE0\x9F\xBF", false},       // overlong
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xED\xBF\xBF", false},       // a surrogate
      {"\x80", false},
      {"\xC3", false},
      {"\xC3(", false},
      {"\xFF", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes;
}

// The size is repeated on both sides of an x, giving the square box that ImageMagick geometry
// takes.
TEST(BoundingBox, RepeatsTheSize) { EXPECT_EQ(BoundingBox("640"), "640x640"); }

}  // namespace
