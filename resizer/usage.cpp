#include "usage.h"

std::string UsageText(const std::string& program, const std::string& preferences_file) {
  return "Usage: " + program + " [IMAGE-OR-FOLDER]...\n"
         "Makes a resized JPEG copy of each image named, beside it (photo.png gets\n"
         "photo_800.jpg), fitted into a square box with its aspect ratio kept. Each\n"
         "folder named gets a subfolder (resized by default) with a copy of every\n"
         "image in it. The originals are never changed. Without names, it shows a\n"
         "menu for the box size and the subfolder name.\n"
         "\n"
         "  -h, --help          show this text\n"
         "  --version           show the version\n"
         "  --desktop-launcher  put the Pixshrink launcher on your desktop (Linux)\n"
         "  --desktop-launcher --remove\n"
         "                      take away what --desktop-launcher put there\n"
         "\n"
         "Settings: " + preferences_file + "\n"
         "Exit status: 0 when every copy was made, 1 when a file or folder entry got none,\n"
         "130 when stopped by Ctrl+C, 143 by a request to end, 129 by a closed terminal\n"
         "(the copies made until then stay).\n";
}

std::string VersionText() { return std::string("Pixshrink ") + PIXSHRINK_VERSION + "\n"; }

std::string ProgramName(const std::string& started_as) {
  const std::size_t separator = started_as.find_last_of("/\\");
  return separator == std::string::npos ? started_as : started_as.substr(separator + 1);
}
