/*
 * Checks the console texts: the banner, the menu that shows the current size box and output
 * folder, and the help text. It also checks PrintWrapped, which breaks text into lines at spaces
 * after about thirty characters and never cuts inside a word.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "menu_texts.h"

namespace {

// PrintWrapped writes to a stream, so its output is captured as a string. It always ends with a
// newline, even for empty text.
std::string Wrapped(const std::string& text) {
  std::ostringstream out;
  PrintWrapped(text, out);
  return out.str();
}

TEST(MenuTexts, BannerAndMenuShowTheCurrentSettings) {
  EXPECT_EQ(BannerText(),
            "     Pixshrink by Quorvel\n"
            "===================================\n\n");
  EXPECT_EQ(MenuText(Preferences{"640", "thumbs"}, "640x640"),
            "This program is a frontend for\n"
            "the image editing and conversion\n"
            "package ImageMagick 6.3.7-5-Q16.\n"
            "https://imagemagick.org\n"
            "\n"
            "1. Help\n"
            "2. Change output size (640x640)\n"
            "3. Change output directory (thumbs)\n"
            "4. Quit\n");
}

TEST(PrintWrapped, NeverSplitsAWordAndKeepsASpaceAfterABreak) {
  const std::string long_folder(45, 'f');
  // A 45-character folder name is longer than a line, so it must stand alone on its own line, in
  // quotes, rather than be split.
  const std::string help = Wrapped(HelpText(Preferences{"800", long_folder}, "800x800"));
  EXPECT_NE(help.find("\n\"" + long_folder + "\"\nwill be created in each folder\n"), std::string::npos)
      << help;

  // In the 29-character case the line reaches 30 characters only after 'b', so the break falls at
  // the space after 'b'. An 80-character word is kept whole. Line breaks already in the text are
  // kept, so an empty line survives.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\n"},
      {"short words only", "short words only\n"},
      // The break takes the first space after 30 characters; the second
      // space of a double space starts the next line.
      {std::string(30, 'a') + "  b", std::string(30, 'a') + "\n b\n"},
      {std::string(29, 'a') + " b c", std::string(29, 'a') + " b\nc\n"},
      {std::string(80, 'x') + " y", std::string(80, 'x') + "\ny\n"},
      {"one\n\ntwo", "one\n\ntwo\n"},
  };
  for (const auto& [text, wrapped] : cases) EXPECT_EQ(Wrapped(text), wrapped) << text;
}

}  // namespace
