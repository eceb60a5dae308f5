/*
 * Formats a byte count in decimal units, dividing by 1000 until the value would round below 1000
 * or the units run out.
 */
#include "human_size.h"

#include <cstdio>

std::string HumanSize(std::uintmax_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Rounded as shown: 999.96 KB is shown as 1.0 MB, not 1000 KB.
  while (unit + 1 < sizeof kUnits / sizeof kUnits[0] && value >= 999.5) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // Below 9.95 one decimal shows, as in 9.9 KB. From there on a decimal would read "10.0", so
  // whole numbers take over: "10 KB".
  if (value < 9.95) {
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  }
  return text;
}
