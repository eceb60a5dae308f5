/*
 * Prepares names for a terminal and measures the columns they take. Every function walks the text
 * with Utf8SequenceAt, and a length of 0 means one byte that does not decode. EscapedForConsole
 * writes such bytes, and every byte of a control character, as \xNN and copies the rest.
 * DisplayWidth adds up Columns per code point and one column per undecodable byte. FitToWidth
 * measures first, and cuts only if the text is too wide, keeping three columns for the "...".
 */
#include "console_text.h"

#include <cstdint>

#include "utf8.h"

namespace {

// Tab and newline fall below 0x20 too, so they are escaped like any other control character.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string HexEscape(unsigned char byte) {
  const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
}

// The ranges do not overlap, so the linear scan gives the same answer in any order.
bool IsWide(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kWide[] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
      {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
      {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
      {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
      {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F5},   {0x26FA, 0x26FD},
      {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},
      {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},
      {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
      {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
      {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
      {0x16FE0, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
      {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F64F},
      {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
      {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  for (const Range& range : kWide) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// Zero-width space and the joiners count as zero columns here, just like combining marks.
bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B ||
         c == 0x200C || c == 0x200D;
}

std::size_t Columns(char32_t c) { return IsCombining(c) ? 0 : IsWide(c) ? 2 : 1; }

}  // namespace

std::string EscapedForConsole(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(text, at, c);
    if (length == 0 || IsControl(c)) {
      // Each byte of a decoded control character is escaped on its own. U+0085 (C2 85) becomes
      // "\xc2\x85".
      for (std::size_t k = 0; k < (length == 0 ? 1 : length); ++k) {
        shown += HexEscape(static_cast<unsigned char>(text[at + k]));
      }
      at += length == 0 ? 1 : length;
      continue;
    }
    shown.append(text, at, length);
    at += length;
  }
  return shown;
}

std::size_t DisplayWidth(const std::string& text) {
  std::size_t columns = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(text, at, c);
    // An undecodable byte counts one column, the same way it counts in FitToWidth.
    columns += length == 0 ? 1 : Columns(c);
    at += length == 0 ? 1 : length;
  }
  return columns;
}

std::string FitToWidth(const std::string& text, std::size_t width) {
  if (DisplayWidth(text) <= width) return text;
  // Too narrow for any text before the dots: width 2 gives "..".
  if (width < 3) return std::string(width, '.');
  std::string cut;
  std::size_t columns = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    std::size_t length = Utf8SequenceAt(text, at, c);
    const std::size_t taken = length == 0 ? 1 : Columns(c);
    if (length == 0) length = 1;
    // `width - 3` cannot wrap because width is at least 3 here. A wide character that would cross
    // the limit ends the cut. With width 6, "漢字漢字" (8 columns) keeps only 漢, since 2 + 2 > 3, and
    // gives "漢..." in 5 columns. Zero-column marks right after a kept letter stay with it.
    if (columns + taken > width - 3) break;
    cut.append(text, at, length);
    columns += taken;
    at += length;
  }
  return cut + "...";
}
