/*
 * Builds the texts for --help and --version, and takes the program's name from the path it was
 * started as so the help shows the name the user typed. UsageText joins fixed text with the
 * program name, which goes into each call form and the example, and with the settings file, which
 * goes into its own line.
 */
#include "usage.h"

// The option lines are lined up by hand so their descriptions start at the same column, and each
// line is wrapped by hand. A new option needs the same spacing. The exit statuses listed here are
// only text, so they must be kept in step with wherever the program sets them.
std::string UsageText(const std::string& program, const std::string& preferences_file) {
  return "Usage: " + program + " [IMAGE-OR-FOLDER]...\n"
         "  or:  " + program + " [OPTION]... [--] IMAGE-OR-FOLDER...\n"
         "Makes a resized JPEG copy of each image named, beside it (photo.png gets\n"
         "photo_800.jpg), fitted into a square box with its aspect ratio kept. Each\n"
         "folder named gets a subfolder (resized by default) with a copy of every\n"
         "image in it. The originals are never changed. Without names, it shows a\n"
         "menu for the box size and the subfolder name.\n"
         "\n"
         "Options for this run only (the settings stay as they are):\n"
         "  --box N             fit the copies into N x N pixels (1 to 65535);\n"
         "                      photo.png gets photo_N.jpg\n"
         "  --under SIZE        make each copy at most SIZE: 300KB, 1MB (1000 and\n"
         "                      1,000,000 bytes), 300KiB, 2MiB or a number of bytes;\n"
         "                      the best JPEG quality that fits, then fewer pixels\n"
         "  --no-metadata       leave out what photos carry besides the picture:\n"
         "                      where they were taken (GPS), camera, date, owner\n"
         "  --                  each name after it is a file or folder, even one\n"
         "                      that starts with -\n"
         "For an upload form that takes files up to 1 MB, without the place:\n"
         "  " + program + " --box 1920 --under 1MB --no-metadata Holiday/\n"
         "\n"
         "  -h, --help          show this text\n"
         "  --version           show the version\n"
         "  --desktop-launcher  put the Pixshrink launcher on your desktop (Linux)\n"
         "  --desktop-launcher --remove\n"
         "                      take away what --desktop-launcher put there\n"
         "\n"
         "Settings: " + preferences_file + "\n"
         "Exit status: 0 when every copy was made, 1 when a file or folder entry got none,\n"
         "2 when the command line was wrong (nothing made), 130 when stopped by Ctrl+C,\n"
         "143 by a request to end, 129 by a closed terminal (the copies made until then\n"
         "stay).\n";
}

// PIXSHRINK_VERSION has to expand to text, a literal or a char pointer, because it is appended to
// a std::string.
std::string VersionText() { return std::string("Pixshrink ") + PIXSHRINK_VERSION + "\n"; }

// Both separators are searched on every system, so a Linux name that holds a backslash is also cut
// there. "C:\\bin\\pixshrink.exe" gives "pixshrink.exe", "/usr/bin/pixshrink" gives "pixshrink", a
// name without a separator comes back whole, and one ending in a separator gives "".
std::string ProgramName(const std::string& started_as) {
  const std::size_t separator = started_as.find_last_of("/\\");
  return separator == std::string::npos ? started_as : started_as.substr(separator + 1);
}
