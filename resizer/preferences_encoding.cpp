/*
 * Turns the raw bytes of a preferences file into UTF-8. A byte-order mark selects UTF-8 or UTF-16.
 * Without one, bytes that pass the UTF-8 check are kept as they are, and any others go through the
 * system's ANSI code page.
 */
#include "preferences_encoding.h"

#include "../platform/platform.h"
#include "utf8.h"

namespace {

// UTF-16 after its byte-order mark; a lone surrogate or an odd last byte
// becomes U+FFFD, which no valid setting holds.
std::string Utf16AsUtf8(const std::string& bytes, bool big_endian) {
  std::string text;
  const auto unit = [&](std::size_t i) {
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? first << 8 | second : second << 8 | first;
  };
  // Starts after the two-byte mark.
  std::size_t i = 2;
  for (; i + 1 < bytes.size(); i += 2) {
    const unsigned code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
      const unsigned low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // A high then a low surrogate form one code point: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        AppendUtf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), text);
        i += 2;
        continue;
      }
    }
    AppendUtf8(code >= 0xD800 && code < 0xE000 ? 0xFFFD : code, text);
  }
  // An odd byte count leaves one byte unpaired.
  if (i < bytes.size()) AppendUtf8(0xFFFD, text);
  return text;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  char32_t ignored = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceAt(bytes, i, ignored);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string PreferencesTextAsUtf8(const std::string& bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (bytes.rfind("\xFF\xFE", 0) == 0) return Utf16AsUtf8(bytes, false);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return Utf16AsUtf8(bytes, true);
  return IsValidUtf8(bytes) ? bytes : platform::AnsiTextToUtf8(bytes);
}
