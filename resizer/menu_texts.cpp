/*
 * Composes the settings menu's texts from the current size and folder, and prints the help text in
 * a narrow column.
 */
#include "menu_texts.h"

std::string BannerText() {
  return "     Pixshrink by Quorvel\n"
         "===================================\n\n";
}

std::string MenuText(const Preferences& preferences, const std::string& bounding_box) {
  return "This program is a frontend for\n"
         "the image editing and conversion\n"
         "package ImageMagick 6.3.7-5-Q16.\n"
         "https://imagemagick.org\n\n"
         "1. Help\n"
         "2. Change output size (" +
         bounding_box + ")\n" + "3. Change output directory (" + preferences.OutputFolder +
         ")\n" + "4. Quit\n";
}

std::string HelpText(const Preferences& preferences, const std::string& bounding_box) {
  return "Pixshrink resizes single/multiple images or folders full of images so "
         "the images fit within a box " +
         bounding_box + " pixels while " +
         "maintaining their aspect ratio.\n\nTo use Pixshrink, drag and drop "
         "a file or folder onto the Pixshrink icon.  When images are dropped in, "
         "resized files will appear in the same location as the originals and with the size, " +
         preferences.OutputSize + ", appended to the name.  When dropping entire folders, " +
         "a new directory called \"" + preferences.OutputFolder +
         "\" will be created in each folder "
         "and will contain the resized images.  In this case, the filenames "
         "will be unaltered.";
}

void PrintWrapped(const std::string& text, std::ostream& out) {
  int column = 0;
  for (const char c : text) {
    // The space where the line breaks is replaced by the line end. column is reset to 0 and then
    // raised by the ++ below, so a later line starts at 1. That is why it breaks after 29
    // characters, while the first line breaks after 30.
    if ((c == ' ' && column > 29) || c == '\n') {
      out << std::endl;
      column = 0;
    } else {
      out << c;
    }
    ++column;
  }
  // HelpText has no closing newline of its own, so this ends its last line.
  out << std::endl;
}
