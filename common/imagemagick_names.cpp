/*
 * Decides whether ImageMagick would misread a name, and converts names to and from their
 * percent-doubled form.
 */
#include "imagemagick_names.h"

bool ReadsAsImageMagickSyntax(const std::string& name) {
  if (name.empty()) return false;
  const std::size_t colon = name.find(':');
  // With no separator, find_first_of gives npos, so any colon counts: "png:x" is true, "a/b:c" is
  // false.
  const bool format_prefix = colon != std::string::npos && colon < name.find_first_of("/\\");
  return name[0] == '-' || name[0] == '@' || format_prefix;
}

std::string DoubledPercentSigns(const std::string& name) {
  std::string doubled;
  for (const char c : name) {
    doubled += c;
    if (c == '%') doubled += '%';
  }
  return doubled;
}

std::string UndoubledPercentSigns(const std::string& name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    plain += name[i];
    // Pairs are taken from the left: "%%%" becomes "%%".
    if (name[i] == '%' && i + 1 < name.size() && name[i + 1] == '%') ++i;
  }
  return plain;
}
