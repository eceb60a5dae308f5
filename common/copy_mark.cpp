/*
 * Looks among a JPEG's header segments for a comment whose text is exactly kCopyMark. It checks
 * the start-of-image marker, then walks marker by marker, reading each length. A comment of the
 * mark's size is compared; any other segment is skipped with a seek. The walk ends at start of
 * scan, end of image, a failed read or a byte that is not a marker.
 */
#include "copy_mark.h"

#include <cstring>
#include <string>

const char kCopyMark[] = "Resized copy by Pixshrink";

namespace {

constexpr int kComment = 0xFE;
constexpr int kStartOfScan = 0xDA;
constexpr int kEndOfImage = 0xD9;

// -1 on end or failure never equals a marker value, so every check below turns false.
int Byte(std::istream& in) {
  const int c = in.get();
  return in ? c : -1;
}

}  // namespace

bool HoldsCopyMark(std::istream& in) {
  if (Byte(in) != 0xFF || Byte(in) != 0xD8) return false;
  const std::size_t mark_size = std::strlen(kCopyMark);
  for (;;) {
    if (Byte(in) != 0xFF) return false;
    int marker = Byte(in);
    while (marker == 0xFF) marker = Byte(in);
    if (marker < 0 || marker == kStartOfScan || marker == kEndOfImage) return false;
    // These markers stand alone, with no length field after them.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    const int high = Byte(in);
    const int low = Byte(in);
    if (high < 0 || low < 0) return false;
    // The stored length counts its own two bytes: 0x00 0x1B leaves 25 bytes of content.
    const long length = high * 256L + low - 2;
    if (length < 0) return false;
    // Only comments as long as the mark, or one byte longer, are read into memory.
    if (marker == kComment && static_cast<std::size_t>(length) >= mark_size &&
        static_cast<std::size_t>(length) <= mark_size + 1) {
      std::string text(static_cast<std::size_t>(length), '\0');
      if (!in.read(&text[0], length)) return false;
      // Some writers end the comment with a NUL.
      if (text.size() > mark_size && text.back() == '\0') text.pop_back();
      if (text == kCopyMark) return true;
      continue;
    }
    if (!in.seekg(length, std::ios::cur)) return false;
  }
}
