/*
 * Finds the Windows device a name would open by uppercasing its stem before the first dot, with
 * trailing spaces dropped.
 */
#include "windows_names.h"

std::string WindowsDeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Only digits 1 to 9 count, so COM0 gives "".
  const bool numbered = stem.size() == 4 &&
                        (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
                        stem[3] >= '1' && stem[3] <= '9';
  return numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" ? stem : "";
}
